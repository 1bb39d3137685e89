// The section file viewer: the observer picks a section record file
// (".szd") of the data folder "dataszd" from a menu and reads it one page at
// a time:
//   the first page: the section's mark and points, whether it is finished,
//     being observed or abandoned, whether its check values hold, and its
//     sums (stations, roll-backs, events, height difference, distance,
//     accumulated sight-distance difference), recomputed from its stations;
//   then one page per element in the order of the file: a station with its
//     readings, distances, height difference and running sums (in the
//     two-line mode a page for each line), an event with its name, time,
//     parameters and conditions. A station taken back by a later roll-back
//     is marked 已退站 and counts in no sum; the station observed again in
//     its place is marked 重测.
// Down, Next or Enter shows the next page, Up or Prev the one before; the
// footer names the keys that work on the page shown. Esc goes back to the
// list; Esc in the list leaves.
#pragma once

// Runs the viewer. Returns 1 when the list was shown, 0 when the folder holds
// no record file (the observer is told "没有测段文件").
int SecFileView();

// Shows the record file at `path` (title: `title`) until the observer leaves
// with Esc. Returns 0 when it cannot be opened (the observer is told).
int ShowSectionFile(const char* path, const char* title);
