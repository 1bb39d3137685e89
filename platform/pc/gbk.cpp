// GBK texts on the PC, by the terminal's own character rule (gbktext.h).
#include "gbktext.h"
#include "pc_text.h"

namespace pc {

namespace {

// Bytes of the character at `i`: 2 for a two-byte character, else 1.
size_t CharBytes(const std::string& text, size_t i) {
    return GbkIsLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
                   text[i + 1] != '\0'
               ? 2
               : 1;
}

}  // namespace

std::string UpperGbk(const std::string& text) {
    std::string s = text;
    for (size_t i = 0; i < s.size(); i += CharBytes(s, i))
        if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 'a' + 'A');
    return s;
}

size_t LastGbkChar(const std::string& text, char c) {
    size_t found = std::string::npos;
    for (size_t i = 0; i < text.size(); i += CharBytes(text, i))
        if (text[i] == c) found = i;
    return found;
}

std::string CutGbk(const std::string& text, size_t max) {
    size_t n = 0;
    while (n < text.size() && n + CharBytes(text, n) <= max) n += CharBytes(text, n);
    return text.substr(0, n);
}

}  // namespace pc
