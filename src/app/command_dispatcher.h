#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/app_handle.h"
#include "base/launcher_error.h"
#include "base/result.h"
#include "json/record.h"
#include "json/value.h"
#include "json/writer.h"
#include "settings/app_state.h"

namespace quorvin {

// A command's answer to the page: its JSON value when `ok`, else the JSON string of the error.
struct CommandReply {
  bool ok;
  std::string json;

  bool operator==(const CommandReply&) const = default;
};

// One call as a command task sees it.
struct CommandCall {
  std::string_view command;
  const json::Value& args;  // the call's argument object
  const AppState* state;    // null until the setup step registered it
  AppHandle& app;
};

using CommandRunner = CommandReply (*)(const CommandCall&);

struct CommandEntry {
  std::string_view name;
  CommandRunner run;
};

// The program's commands, by exact name.
std::span<const CommandEntry> launcher_commands();
const CommandEntry* find_command(std::string_view name);

using ReplyFn = std::function<void(CommandReply)>;
using TaskSpawner = std::function<void(std::function<void()>)>;

// The command handler of the bridge, called on the main thread. A name that matches no command
// (exactly, letter case included) is not handled: false, and the shell answers "Command {} not
// found". Otherwise the command starts as a task through `spawn` and true returns at once; the
// task obtains the arguments in order, runs the work and sends the reply.
bool invoke_handler(std::string_view name, json::Value args, const AppState* state, AppHandle& app,
                    const TaskSpawner& spawn, ReplyFn reply);

// Runs a command on the calling thread and returns its reply.
CommandReply run_command(const CommandEntry& entry, const json::Value& args, const AppState* state,
                         AppHandle& app);

// How a row of the command table is written:
//
//   bind<"launch_game", &launch_game, Ctx, Arg<"username">, Arg<"password">>()
//
// binds a command name to a function and lists its parameters in reading order. Each parameter
// is obtained in turn; the first that cannot be obtained ends the call with its error, and the
// function does not run. The function returns Result<T> (the reply is T as JSON) or Status
// (the reply is null); an error replies the LauncherError's JSON form.
namespace command_args {

template <std::size_t N>
struct Name {
  char text[N]{};
  constexpr Name(const char (&source)[N]) { std::copy_n(source, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// The registered AppState (`ctx`).
struct Ctx {
  using type = std::reference_wrapper<const AppState>;
  static Result<type> obtain(const CommandCall& call) {
    if (call.state == nullptr) {
      return LauncherError::other("state not managed for field `ctx` on command `" +
                                  std::string(call.command) + "`");
    }
    return std::cref(*call.state);
  }
};

// The application handle (`app`).
struct App {
  using type = std::reference_wrapper<AppHandle>;
  static Result<type> obtain(const CommandCall& call) { return std::ref(call.app); }
};

// A member of the call's argument object, read as T.
template <Name Key, class T = std::string>
struct Arg {
  using type = T;
  static Result<T> obtain(const CommandCall& call) {
    return json::command_argument<T>(call.args, call.command, Key.view());
  }
};

}  // namespace command_args

namespace detail {

template <class T>
CommandReply to_reply(const Result<T>& result) {
  if (!result) return {false, serialize_launcher_error(result.error())};
  return {true, json::to_json(*result)};
}

inline CommandReply to_reply(const Status& status) {
  if (!status) return {false, serialize_launcher_error(status.error())};
  return {true, "null"};
}

template <class... Params>
struct ParamList {};

template <auto Fn, class... Values>
CommandReply obtain_then_run(const CommandCall&, ParamList<>, Values&... values) {
  return to_reply(std::invoke(Fn, values...));
}

template <auto Fn, class First, class... Rest, class... Values>
CommandReply obtain_then_run(const CommandCall& call, ParamList<First, Rest...>, Values&... values) {
  auto value = First::obtain(call);
  if (!value) return {false, serialize_launcher_error(value.error())};
  return obtain_then_run<Fn>(call, ParamList<Rest...>{}, values..., *value);
}

}  // namespace detail

template <command_args::Name CommandName, auto Fn, class... Params>
constexpr CommandEntry bind() {
  return {CommandName.view(), [](const CommandCall& call) {
            return detail::obtain_then_run<Fn>(call, detail::ParamList<Params...>{});
          }};
}

}  // namespace quorvin
