/*
 * Translates between code page 437 bytes and UTF-8 through fixed tables, keeping no state between
 * calls. Towards UTF-8, each byte is looked up and its character encoded; towards the code page,
 * each sequence is decoded, validated and then searched for in the upper half. The directions
 * differ below 0x20: a byte becomes its screen picture, but a picture in a text has no way back
 * and is refused. The decoder moves the caller's position past what it read or throws, so the
 * conversion loop either advances or ends.
 */
#include "base/code_page.h"

#include <array>
#include <cstdio>
#include <stdexcept>

namespace galdern::code_page {
namespace {

// The pictures of 0x00 to 0x1F.
constexpr std::array<char32_t, 0x20> kControlPictures = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};

constexpr char32_t kHousePicture = U'⌂';  // 0x7F

// 0x80 to 0xFF, sixteen to a row as a code chart prints them; 0xFF is the no-break space.
// clang-format off
constexpr std::array<char32_t, 0x80> kUpperHalf = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0'};
// clang-format on

std::string Hex(char32_t character) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
  return text;
}

// Being noreturn, it may stand as the last statement of a function that must return a value, as in
// ByteOf.
[[noreturn]] void Refuse(std::string_view utf8, const std::string& why) {
  throw std::invalid_argument("\"" + std::string(utf8) + "\": " + why);
}

// The character that starts at `at`, which moves past it.
char32_t DecodeUtf8(std::string_view utf8, std::size_t& at) {
  unsigned char lead = static_cast<unsigned char>(utf8[at]);
  // The lead byte's high bits give the sequence length. 0 marks a byte that cannot start one: a
  // continuation byte (0x80 to 0xBF) or 0xF8 and above.
  int length = lead < 0x80             ? 1
               : (lead & 0xE0) == 0xC0 ? 2
               : (lead & 0xF0) == 0xE0 ? 3
               : (lead & 0xF8) == 0xF0 ? 4
                                       : 0;
  // Tested before the loop below reads ahead, so a text that ends in a lone 0xC3 is refused rather
  // than read past its end.
  if (length == 0 || at + static_cast<std::size_t>(length) > utf8.size()) {
    Refuse(utf8, "not UTF-8 at byte " + std::to_string(at));
  }
  // The shift leaves just the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. For C3 A9 this gives 3, and the loop makes it 3 * 64 + 0x29 = 0xE9, é.
  char32_t character = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(utf8[at + static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) Refuse(utf8, "not UTF-8 at byte " + std::to_string(at));
    character = (character << 6) | (next & 0x3F);
  }
  // Indexed by length, the smallest character that needs that many bytes. C0 AF decodes to 0x2F,
  // below 0x80, and is refused as overlong.
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (character < kShortest[length] || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF)) {
    Refuse(utf8, "not UTF-8 at byte " + std::to_string(at));
  }
  // Moved last, so the refusals above name the byte where the sequence starts.
  at += static_cast<std::size_t>(length);
  return character;
}

// The text is passed along only to be quoted in the message. A character's index in the table plus
// 0x80 is its byte: é at index 2 gives 0x82.
unsigned char ByteOf(char32_t character, std::string_view utf8) {
  if (character < 0x80) return static_cast<unsigned char>(character);
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] == character) return static_cast<unsigned char>(0x80 + i);
  }
  std::string shown;
  AppendUtf8(shown, character);
  Refuse(utf8, "\"" + shown + "\" (" + Hex(character) + ") is not in code page 437");
}

}  // namespace

char32_t CharacterOf(unsigned char byte) {
  if (byte < 0x20) return kControlPictures[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return kHousePicture;
  return kUpperHalf[byte - 0x80u];
}

// Does not check for surrogates or values above 0x10FFFF; the caller must pass a valid character.
void AppendUtf8(std::string& utf8, char32_t character) {
  auto put = [&utf8](char32_t bits) { utf8 += static_cast<char>(bits); };
  if (character < 0x80) {
    put(character);
  } else if (character < 0x800) {
    put(0xC0 | (character >> 6));
    put(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    put(0xE0 | (character >> 12));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  } else {
    put(0xF0 | (character >> 18));
    put(0x80 | ((character >> 12) & 0x3F));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  }
}

std::string FromCp437(std::string_view cp437) {
  std::string utf8;
  // No character of the tables needs more than three bytes in UTF-8, so the text never has to grow
  // again.
  utf8.reserve(cp437.size() * 3);
  for (char byte : cp437) AppendUtf8(utf8, CharacterOf(static_cast<unsigned char>(byte)));
  return utf8;
}

std::string ToCp437(std::string_view utf8) {
  std::string cp437;
  for (std::size_t at = 0; at < utf8.size();) {
    cp437 += static_cast<char>(ByteOf(DecodeUtf8(utf8, at), utf8));
  }
  return cp437;
}

}  // namespace galdern::code_page
