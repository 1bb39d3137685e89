# Bytes of a terminal image by part, from the linker map that links it:
#   awk -f image-parts.awk IMAGE.map      (scripts/image-size.sh prints it)
# Each input section of a loaded output section runs from its address to
# the next one's (so padding goes with the section before it) and counts
# under the part its object comes from, in the column of its output section.
function hex(text,    i, v) {
  v = 0
  for (i = 3; i <= length(text); ++i) v = v * 16 + index("0123456789abcdef", tolower(substr(text, i, 1))) - 1
  return v
}
function part(file) {
  if (file ~ /libfieldbook_[a-z]*\.a\(/) return 1
  if (file ~ /libtoolkit[a-z_]*\.a\(/) return 2
  if (file ~ /libqzlib\.a\(|deve\.o$/) return 3
  if (file ~ /\/lib(c|g|m|nosys)\.a\(/) return 4
  if (file ~ /\/libgcc\.a\(/) return 5
  return 6
}
# The input section before `addr` ends there.
function close_at(addr) {
  if (open_part) bytes[open_part, column] += addr - open_addr
  open_part = 0
}
function input(addr, file) {
  close_at(addr)
  if (column != "" && file != "") { open_part = part(file); open_addr = addr }
}
/^Linker script and memory map/ { inmap = 1; next }
!inmap { next }
/^\.(debug|comment|ARM\.attributes)/ { exit }  # nothing loaded follows
/^\.[A-Za-z_.]+/ {  # an output section: name, and address and size here or on the next line
  close_at(section_end)
  name = $1
  column = name ~ /^\.(text|rodata|ARM\.extab|ARM\.exidx|init_array)$/ ? "code" : name ~ /^\.(data|bss)$/ ? "data" : ""
  if (NF >= 3) { section_end = hex($2) + hex($3); total[column] += hex($3) } else header = 1
  pending = ""
  next
}
header && $1 !~ /^0x/ { header = 0 }  # an empty section
header { section_end = hex($1) + hex($2); total[column] += hex($2); header = 0; next }
/^ [.A-Za-z_]/ && NF == 1 { pending = 1; next }  # a long input section name: the rest follows
/^ [.A-Za-z_]/ && NF >= 4 && $2 ~ /^0x/ && $3 ~ /^0x/ { input(hex($2), substr($0, index($0, $4))); next }
pending && $1 ~ /^0x/ && $2 ~ /^0x[0-9a-f]+$/ && NF >= 3 { input(hex($1), substr($0, index($0, $3))); pending = 0; next }
END {
  close_at(section_end)
  split("field book (fieldbook/)|widgets (toolkit/)|qzlib and start-up|C library (newlib)|compiler support (libgcc)|other", names, "|")
  printf "%-28s %11s %11s\n", "part", "code+const", "data"
  for (p = 1; p <= 6; ++p)
    if (p < 6 || bytes[p, "code"] + bytes[p, "data"] > 0)
      printf "%-28s %11d %11d\n", names[p], bytes[p, "code"], bytes[p, "data"]
  printf "%-28s %11d %11d\n", "whole image", total["code"], total["data"]
}
