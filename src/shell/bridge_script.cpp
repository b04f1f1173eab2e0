/*
 * Builds the page-side bridge script from a fixed template by substituting the call secret and the
 * name of the event hook. The script wraps the message handler's postMessage so that every call
 * carries the secret and JSON-encoded arguments. It keeps a table of listener ids that the hook
 * function dispatches events to, and it publishes a frozen API object on window.
 */
#include "shell/bridge_script.h"

namespace quorvin::shell {

namespace {

// Placeholders @SECRET@ and @HOOK@ are replaced when the script is built.
constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  const handler = window.webkit && window.webkit.messageHandlers &&
      window.webkit.messageHandlers.quorvin;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const secret = "@SECRET@";
  // Replies and event payloads come as JSON text and are parsed here: that keeps the keys of
  // every object in the order the native side wrote them.
  const parse = JSON.parse;
  const call = (cmd, args) => {
    const text = JSON.stringify(args === undefined ? {} : args);
    return post({ secret, cmd: String(cmd), args: text === undefined ? "{}" : text })
        .then((reply) => {
          let value;
          try {
            value = parse(reply.json);
          } catch (error) {
            return Promise.reject("the reply is not valid JSON");
          }
          return reply.ok ? value : Promise.reject(value);
        });
  };

  const listeners = new Map();
  let nextListener = 1;
  const unlisten = (event, id) => {
    listeners.delete(id);
    return call("plugin:event|unlisten", { event, eventId: id });
  };
  const listen = async (event, handler) => {
    const id = nextListener++;
    listeners.set(id, { event: String(event), handler });
    try {
      await call("plugin:event|listen", { event: String(event), target: { kind: "Any" }, handler: id });
    } catch (error) {
      listeners.delete(id);
      throw error;
    }
    return () => unlisten(event, id);
  };
  Object.defineProperty(window, "@HOOK@", {
    value: (event, payloadJson) => {
      const payload = parse(payloadJson);
      for (const [id, entry] of listeners) {
        if (entry.event !== event) continue;
        try {
          entry.handler({ event, id, payload });
        } catch (error) {
          console.error(error);
        }
      }
    },
  });

  const api = {
    core: { invoke: (cmd, args) => call(cmd, args) },
    event: {
      listen,
      unlisten: (event, id) => unlisten(event, id),
      emit: (event, payload) => call("plugin:event|emit", { event, payload }),
    },
    opener: {
      openUrl: (url, openWith) => call("plugin:opener|open_url",
          openWith === undefined ? { url } : { url, with: openWith }),
    },
  };
  Object.freeze(api.core);
  Object.freeze(api.event);
  Object.freeze(api.opener);
  Object.defineProperty(window, "__QUORVIN__", { value: Object.freeze(api), enumerable: true });
})();
)JS";

// Each search resumes just past the inserted text, so a replacement that itself contains the
// placeholder is not expanded again. For example, replacing @HOOK@ in "@HOOK@" with "x@HOOK@"
// gives "x@HOOK@" and then searches from index 7, which finds nothing.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// The values are inserted verbatim, with no JavaScript escaping. The secret must therefore be
// valid inside a double-quoted string literal, and the hook must be usable as a property name.
std::string bridge_script(std::string_view secret, std::string_view event_hook) {
  // The template is copied because the replacements edit the text in place.
  std::string script(kScript);
  replace_all(script, "@SECRET@", secret);
  replace_all(script, "@HOOK@", event_hook);
  return script;
}

}  // namespace quorvin::shell
