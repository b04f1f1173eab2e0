/*
 * Opens a non-modal native folder chooser and reports the outcome once. The callback travels as a
 * heap-boxed signal argument. The response handler takes ownership of it, reads the chosen path,
 * releases the dialog and then calls it.
 */
#include "shell/folder_dialog.h"

#include <gtk/gtk.h>

#include <memory>

namespace quorvin::shell {

namespace {

using Done = std::function<void(std::optional<std::string>)>;

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Taking ownership here frees the boxed callback after this response.
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  std::optional<std::string> chosen;
  // Only an accepted choice counts: Escape and closing the dialog give other responses.
  if (response == GTK_RESPONSE_ACCEPT) {
    if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
      if (char* path = g_file_get_path(file)) {
        // The path is in file-system encoding; invalid sequences become U+FFFD, so the callback
        // always receives valid UTF-8.
        char* text = g_utf8_make_valid(path, -1);
        chosen = text;
        g_free(text);
        g_free(path);
      }
      g_object_unref(file);
    }
  }
  // The dialog is released before `done` runs, so `done` must not use it.
  g_object_unref(dialog);
  (*done)(std::move(chosen));
}

}  // namespace

void show_folder_dialog(const std::string& title, Done done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), FALSE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Done(std::move(done)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace quorvin::shell
