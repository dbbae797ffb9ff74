// A clipboard that answers from the test's script and records what it is asked, instead of
// touching the desktop's. For tests, fuzzing and benchmarks. Not thread-safe: the monitor's
// cycles run on the caller's thread wherever this is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clipboard.h"

namespace zoralt {

class FakeClipboard : public Clipboard {
public:
    /// What change_count() answers; nothing for a clipboard that cannot tell. Every copy and
    /// every write_text adds one.
    std::optional<std::uint64_t> changes = 0;
    /// The text another program or write_text put there; nothing when the clipboard holds none.
    std::optional<std::string> text;
    /// The next this many text reads fail, as they do when the owner is slow or hung.
    int failing_reads = 0;
    /// Image reads answer these in order; the last one repeats. None: there is no image.
    std::deque<Result<ClipboardImage>> images;

    int text_reads = 0;
    int image_reads = 0;
    std::vector<std::string> written;  // every write_text, in order

    /// Another program copies `value`.
    void copy(std::string value) {
        text = std::move(value);
        changed();
    }
    /// Another program copies an image, and only that.
    void copy_image(ClipboardImage image) {
        text.reset();
        images = {std::move(image)};
        changed();
    }
    void changed() {
        if (changes) ++*changes;
    }

    std::optional<std::uint64_t> change_count() override { return changes; }

    // The size limit is the caller's to keep: the text is answered whatever its size, so that a
    // caller that forgets its own limit is caught.
    ClipboardText read_text(std::size_t) override {
        ++text_reads;
        if (failing_reads > 0) {
            --failing_reads;
            return ClipboardText::failure();
        }
        return text ? ClipboardText::of(*text) : ClipboardText::nothing();
    }

    Status write_text(const std::string& value) override {
        written.push_back(value);
        copy(value);
        return ok_status();
    }

    Result<ClipboardImage> read_image() override {
        ++image_reads;
        if (images.empty()) return fail(kClipboardEmpty);
        auto answer = images.front();
        if (images.size() > 1) images.pop_front();
        return answer;
    }
};

}  // namespace zoralt
