/*
 * Splits a command line into words at spaces and tabs outside double quotes; quotes toggle quoting
 * and are dropped, so `a "b c"` gives a and b c.
 */
#include "pc_process.h"

namespace pc {

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // A quote alone still starts a word, so `""` yields one empty word.
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

}  // namespace pc
