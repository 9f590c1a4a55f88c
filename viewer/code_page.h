// Code page 437 and UTF-8, converted by the system's own converters (iconv, or Windows's code
// pages).
#pragma once

#include <string>
#include <string_view>

namespace galdern::code_page {

// Raises std::runtime_error for a character the code page lacks.
std::string ToCp437(std::string_view utf8);
std::string FromCp437(std::string_view cp437);

}  // namespace galdern::code_page
