/*
 * Registers the clipboard-image commands. Each lambda keeps a reference to `images`, which must
 * outlive the handlers, and none asks for Dispatcher::Thread::Any.
 */
#include "commands/handlers.h"

namespace zoralt {

void add_image_commands(Dispatcher& dispatcher, ImageService& images) {
    dispatcher.add("get_clipboard_image", [&images](const CommandArgs&) -> Result<Json> {
        const auto record = images.get_clipboard_image();
        // No image on the clipboard is not an error: the page gets null instead of a record.
        return record ? to_json(*record) : Json(nullptr);
    });
    dispatcher.add("save_clipboard_image", [&images](const CommandArgs& args) -> Result<Json> {
        auto path = images.save_clipboard_image(args.optional_text("base64Data"));
        // A failed save becomes the command's failure; otherwise the answer is the path the
        // service returned.
        if (!path) return fail(path.error());
        return Json(std::move(path).value());
    });
    dispatcher.add("save_clipboard_image_as_pdf", [&images](const CommandArgs& args) -> Result<Json> {
        auto path = images.save_clipboard_image_as_pdf(args.optional_text("base64Data"));
        if (!path) return fail(path.error());
        return Json(std::move(path).value());
    });
    dispatcher.add("copy_clipboard_image_as_base64", [&images](const CommandArgs& args) -> Result<Json> {
        return null_or_error(images.copy_clipboard_image_as_base64(args.optional_text("base64Data")));
    });
}

}  // namespace zoralt
