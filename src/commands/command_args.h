// The decoded arguments of one command, by key.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "model/app_config.h"
#include "model/snippet_item.h"

namespace zoralt {

class CommandArgs {
public:
    using Value = std::variant<std::monostate, std::string, std::uint32_t, AppConfig, SnippetItem>;

    void set(std::string_view key, Value value) { m_values.emplace_back(key, std::move(value)); }

    // Asking for a key the command does not declare, or with the wrong type, is a programming
    // error: it throws std::logic_error, which the dispatcher turns into an error answer.
    const std::string& text(std::string_view key) const { return get<std::string>(key); }
    std::optional<std::string> optional_text(std::string_view key) const {
        const auto& value = find(key);
        if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
        return std::get<std::string>(value);
    }
    std::uint32_t process_id(std::string_view key) const { return get<std::uint32_t>(key); }
    const AppConfig& app_config(std::string_view key) const { return get<AppConfig>(key); }
    const SnippetItem& snippet(std::string_view key) const { return get<SnippetItem>(key); }

private:
    const Value& find(std::string_view key) const {
        for (const auto& [name, value] : m_values)
            if (name == key) return value;
        throw std::logic_error("argument `" + std::string(key) + "` was not declared");
    }

    template <class T>
    const T& get(std::string_view key) const {
        if (const auto* typed = std::get_if<T>(&find(key))) return *typed;
        throw std::logic_error("argument `" + std::string(key) + "` has another type");
    }

    std::vector<std::pair<std::string_view, Value>> m_values;
};

}  // namespace zoralt
