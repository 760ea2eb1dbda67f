// Code page 437, the PC's character set, and UTF-8: the one conversion
// between the bytes the program prints and the text hosts and tools show.
// Nothing fails: a byte always has a character, a character without a byte
// gives nullopt, and malformed UTF-8 decodes as U+FFFD.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character of each byte; 0..31 and 127 as the PC showed them
// (0 and 255 as blanks, 1 as a smiley face, 127 as a house, ...).
char32_t cp437ToUnicode(uint8_t byte);

// The byte that shows `c`, if code page 437 has it. ASCII maps to itself.
std::optional<uint8_t> unicodeToCp437(char32_t c);

// Bytes of code page 437 as UTF-8 text.
std::string cp437ToUtf8(std::string_view bytes);

// Appends the UTF-8 form of c.
void appendUtf8(std::string& out, char32_t c);

// Decodes one UTF-8 character from text at pos, advancing pos; a malformed
// sequence gives U+FFFD and skips one byte. Malformed: a stray continuation
// byte, a cut sequence, an overlong form (C0 B0 for '0'), a surrogate
// (U+D800..U+DFFF) or past U+10FFFF.
char32_t nextUtf8(std::string_view text, size_t& pos);
// The same, nullopt for a malformed sequence.
std::optional<char32_t> decodeUtf8(std::string_view text, size_t& pos);
// Where the first malformed sequence of `text` starts; npos when it is all
// UTF-8.
size_t malformedUtf8At(std::string_view text);

}  // namespace platform
