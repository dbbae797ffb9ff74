// Platform facilities that record what they are asked instead of touching the desktop. For
// tests, and for running the backend where no desktop is wanted.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/autostart.h"
#include "platform/global_shortcut.h"
#include "platform/opener.h"
#include "platform/platform.h"
#include "platform/spotlight_window.h"
#include "platform/user_folders.h"

namespace zoralt {

class FakeUserFolders : public UserFolders {
public:
    std::optional<std::filesystem::path> data;
    std::vector<std::filesystem::path> roots;
    mutable std::atomic<int> root_lookups{0};  // search_roots() calls, from any thread

    std::optional<std::filesystem::path> data_folder() const override { return data; }
    std::vector<std::filesystem::path> search_roots() const override {
        ++root_lookups;
        return roots;
    }
};

class FakeGlobalShortcut : public GlobalShortcut {
public:
    std::optional<Shortcut> registered;
    std::optional<std::string> refuse_with;  // the next registrations fail with this text
    std::vector<std::string> calls;          // "register" and "unregister_all", in order
    ShortcutStatus reported;                 // what status() answers

    Status register_shortcut(const Shortcut& shortcut) override {
        calls.emplace_back("register");
        if (refuse_with) return fail(*refuse_with);
        registered = shortcut;
        return ok_status();
    }
    void unregister_all() override {
        calls.emplace_back("unregister_all");
        registered.reset();
    }
    ShortcutStatus status() const override { return reported; }
};

class FakeAutostart : public Autostart {
public:
    bool entry = false;
    bool answerable = true;
    std::vector<std::string> calls;  // "enable" and "disable", in order

    Status enable() override {
        calls.emplace_back("enable");
        entry = true;
        return ok_status();
    }
    Status disable() override {
        calls.emplace_back("disable");
        if (!entry) return fail("no autostart entry");
        entry = false;
        return ok_status();
    }
    std::optional<bool> is_enabled() const override {
        if (!answerable) return std::nullopt;
        return entry;
    }
};

class FakeOpener : public Opener {
public:
    std::vector<std::string> calls;          // "open_path <p>", "show_path_in_folder <p>", "open_url <u>"
    std::optional<std::string> refuse_with;  // every call fails with this text

    Status open_path(const std::string& path) override { return record("open_path " + path); }
    Status show_path_in_folder(const std::string& path) override { return record("show_path_in_folder " + path); }
    Status open_url(const std::string& url) override { return record("open_url " + url); }

private:
    Status record(std::string call) {
        calls.push_back(std::move(call));
        if (refuse_with) return fail(*refuse_with);
        return ok_status();
    }
};

class FakeSpotlightWindow : public SpotlightWindow {
public:
    std::vector<std::string> steps;
    std::optional<bool> visible = false;
    std::optional<bool> focused = false;
    bool refuse_focus = false;
    std::function<void()> refused;

    void show() override { steps.emplace_back("show"), visible = true; }
    void restore() override { steps.emplace_back("restore"); }
    void focus() override { steps.emplace_back("focus"), focused = true; }
    void centre() override { steps.emplace_back("centre"); }
    void hide() override { steps.emplace_back("hide"), visible = false, focused = false; }
    /// Grants the focus unless `refuse_focus`; a refusal is reported by calling `refused`.
    void raise_and_focus(const std::function<void()>& report) override {
        steps.emplace_back("raise_and_focus");
        if (refuse_focus)
            refused = report;
        else
            focused = true;
    }
    std::optional<bool> is_visible() const override { return visible; }
    std::optional<bool> has_focus() const override { return focused; }
};

}  // namespace zoralt
