/*
 * Judges opener targets by their text alone. scheme_of reads a URL's lower-cased scheme,
 * link_refusal allows only three schemes, and is_app_id looks for the store prefix or a "!".
 */
#include "model/open_target.h"

namespace zoralt {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The scheme of a URL: a letter, then letters, digits, "+", "-" and "."; ended by ":". Nothing
// when the text does not begin that way.
std::optional<std::string> scheme_of(std::string_view url) {
    const auto colon = url.find(':');
    // For empty text find gives npos, so front is read only when at least one character comes
    // before the colon.
    if (colon == 0 || colon == std::string_view::npos || !is_ascii_letter(url.front())) return std::nullopt;
    std::string scheme;
    for (const char c : url.substr(0, colon)) {
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        scheme.push_back(ascii_lower(c));
    }
    return scheme;
}

}  // namespace

std::optional<std::string> link_refusal(std::string_view url) {
    const auto scheme = scheme_of(url);
    if (!scheme) return "the text is not a link (it has no scheme such as \"https:\")";
    if (*scheme != "http" && *scheme != "https" && *scheme != "mailto")
        return "only web and mail links (http, https, mailto) are opened";
    return std::nullopt;
}

bool is_app_id(std::string_view text) {
    return text.starts_with(kStoreAppPrefix) || text.find('!') != std::string_view::npos;
}

}  // namespace zoralt
