// Standard Base64 (RFC 4648 alphabet, with padding), for data URIs.
#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace zoralt {

/// The Base64 text of `bytes`, padded with "=" to a multiple of four characters.
std::string encode_base64(std::string_view bytes);

/// The bytes of a padded Base64 text. Strict: no white space, no missing or misplaced padding,
/// and no set bits after the last full byte. The error text says what is wrong and where, for
/// example "invalid symbol '!' at offset 4".
Result<std::string> decode_base64(std::string_view text);

}  // namespace zoralt
