/*
 * Tests the command dispatcher and its registry. page_commands must match a contract table written
 * independently. Dispatcher must reject bad sets of rows. invoke must route a Call by exact name,
 * decode arguments, inject the app or upload queue, run sync bodies inline and async bodies on the
 * runtime, and send exactly one reply. Fixtures from the test support header provide the app, a
 * fake shell and a reply log per call. set_body replaces a row's body so a test can see what the
 * body received. Plugin rows add a grant check from the calling window, and bodies that answer
 * through a callback.
 */
#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "commands/arg_readers.h"
#include "commands/registry.h"
#include "support/dispatcher_test_support.h"

namespace quorvel::testing {
namespace {

using commands::ArgKind;
using commands::CommandArgs;
using commands::Outcome;
using commands::Shape;

// The page's contract, written out independently of the registry's rows:
// name, shape, injected values, page keys with kinds in decoding order, and
// the reply's form (success form, then the error form when the body can fail).
struct Expected {
  const char* name;
  const char* shape;   // "S" or "A"
  const char* inject;  // "", "app", "queue", "app,queue"
  // Kinds are the texts arg_kind_name returns; optional text shows as text?.
  const char* keys;    // "key:kind key:kind"
  const char* reply;   // "json", "bytes", then "|text" or "|object"
};
// Rows follow the registry's own order, because the registry test compares by index. Reordering
// page_commands without this table fails every row after the change.
const Expected kContract[] = {
    {"get_status", "S", "", "", "json"},
    {"get_progress", "S", "", "", "json"},
    {"get_audio_level", "S", "", "", "json"},
    {"get_capabilities", "S", "", "", "json"},
    {"check_permissions", "S", "", "", "json"},
    {"get_platform_info", "S", "", "", "json"},
    {"get_recovery_info", "S", "", "projectId:text?", "json"},
    {"get_system_audio_capturing", "S", "", "", "json"},
    {"get_capture_error", "S", "", "", "json"},
    {"start_recording", "A", "", "sources:sources projectId:text?", "json|text"},
    {"pause_recording", "A", "", "", "json|text"},
    {"resume_recording", "A", "", "", "json|text"},
    {"stop_recording", "A", "", "", "json|text"},
    {"cancel_recording", "A", "", "", "json|text"},
    {"save_chunk", "A", "", "", "json|text"},
    {"stop_recording_for_recovery", "A", "", "", "json|text"},
    {"recover_session", "A", "", "sessionId:text", "json|text"},
    {"dismiss_recovery", "A", "", "sessionId:text", "json|text"},
    {"request_permissions", "A", "", "sources:sources", "json"},
    {"restart_microphone_capture", "A", "", "", "json|text"},
    {"read_recording_file", "A", "", "filePath:text", "bytes|text"},
    {"delete_recording_file", "A", "", "filePath:text", "json|text"},
    {"close_main_window", "A", "app", "", "json|text"},
    {"discard_recording_file", "A", "queue", "filePath:text", "json|text"},
    {"register_local_recording", "A", "queue", "meetingId:text userId:text filePath:text displayName:text?",
     "json|text"},
    {"get_meeting_local_recording", "A", "queue", "meetingId:text", "json"},
    {"reveal_meeting_recording", "A", "app,queue", "meetingId:text", "json|text"},
    {"reveal_recordings_folder", "A", "app", "", "json|text"},
    {"get_recordings_folder", "A", "", "", "json|text"},
    {"mark_local_recording_processed", "A", "queue", "meetingId:text", "json|text"},
    {"set_local_retention", "A", "queue", "retention:retention", "json|text"},
    {"get_local_retention", "A", "queue", "", "json"},
    {"copy_meeting_recording_to_downloads", "A", "app,queue", "meetingId:text", "json|text"},
    {"save_download", "S", "app", "fileName:text contents:bytes", "json|text"},
    {"save_meeting_markdown", "A", "queue", "meetingId:text suggestedStem:text contents:text", "json|text"},
    {"enqueue_upload", "S", "queue", "request:request", "json|text"},
    {"retry_upload", "S", "queue", "entryId:text", "json|text"},
    {"cancel_upload", "S", "queue", "entryId:text", "json|text"},
    {"get_upload_queue_stats", "S", "queue", "userId:text?", "json|text"},
    {"get_upload_queue_entries", "S", "queue", "userId:text? status:text?", "json|text"},
    {"update_upload_auth_token", "S", "queue", "userId:text accessToken:text", "json|text"},
    {"clear_upload_auth_tokens", "S", "queue", "", "json"},
    {"check_mom_idempotency", "S", "queue", "meetingId:text", "json"},
    {"record_mom_triggered", "S", "queue", "meetingId:text", "json|text"},
    {"private_mode_status", "A", "", "", "json"},
    {"download_speaker_models", "A", "", "onProgress:channel", "json|object"},
    {"cancel_model_download", "S", "", "", "json"},
    {"delete_speaker_models", "S", "", "", "json|object"},
    {"transcribe_recording", "A", "", "filePath:text speakers:u32 locale:text? onProgress:channel",
     "json|object"},
    {"cancel_transcription", "S", "", "", "json"},
    {"prepare_vault_key", "S", "app", "", "json|text"},
    {"legacy_vault_exists", "S", "app", "", "json|text"},
    {"delete_legacy_vault", "S", "app", "", "json|text"},
    {"open_auth_window", "S", "app", "url:text", "json|text"},
    {"close_auth_window", "S", "app", "", "json"},
    {"get_machine_id", "S", "", "", "json|text"},
    {"check_maintenance", "A", "", "", "json"},
};

// Rebuilds the keys column from a row: key:kind pairs joined by single spaces, and an empty string
// when the row has no arguments.
std::string describe_keys(const commands::Command& spec) {
  std::string out;
  for (const auto& a : spec.args) {
    if (!out.empty()) out += ' ';
    out += std::string(a.key) + ":" + std::string(commands::arg_kind_name(a.kind));
  }
  return out;
}

// Yields "", "app", "queue" or "app,queue"; the comma is added only when app came first.
std::string describe_inject(const commands::Command& spec) {
  std::string out = spec.injects_app ? "app" : "";
  if (spec.injects_queue) out += out.empty() ? "queue" : ",queue";
  return out;
}

// An error form other than Text or Object adds nothing, so the reply column is then a bare success
// form.
std::string describe_reply(const commands::Command& spec) {
  std::string out = spec.success == commands::SuccessForm::Bytes ? "bytes" : "json";
  if (spec.error == commands::ErrorForm::Text) out += "|text";
  if (spec.error == commands::ErrorForm::Object) out += "|object";
  return out;
}

// mimeType and displayName are left out; the enqueue test checks that decoding fills them with
// null.
const Json kValidRequest = {{"meetingId", "m"},     {"projectId", "p"},      {"userId", "u"},
                            {"filePath", "/f.ogg"}, {"fileName", "u/m.ogg"}, {"authToken", "t"}};

// A payload that every reader of the command accepts.
Json valid_payload(const commands::Command& spec) {
  Json payload = Json::object();
  for (const auto& a : spec.args) {
    std::string key(a.key);
    // Each value is chosen to pass its reader: a list of known source words, bytes within 0 to
    // 255, a retention word from the accepted set, and a string the test channel resolver
    // recognises.
    switch (a.kind) {
      case ArgKind::Text:
        payload[key] = "x";
        break;
      case ArgKind::OptText:
        break;  // absent is fine
      case ArgKind::Sources:
        payload[key] = {"microphone", "system"};
        break;
      case ArgKind::U32:
        payload[key] = 2;
        break;
      case ArgKind::Bytes:
        payload[key] = {1, 2, 255};
        break;
      case ArgKind::Retention:
        payload[key] = "days_30";
        break;
      case ArgKind::Request:
        payload[key] = kValidRequest;
        break;
      case ArgKind::Channel:
        payload[key] = "__CHANNEL__:1";
        break;
      // Page rows are expected to use only the kinds above; anything else fails the test instead
      // of sending no value.
      default:
        ADD_FAILURE() << "a plugin kind in a page row: " << key;
        break;
    }
  }
  return payload;
}

// A channel that accepts and discards every message, enough for rows with a channel argument to
// get through decoding.
class NullChannel : public ChannelSender {
 public:
  Status<> send(const Json&) override { return {}; }
};

// rfind at position 0 tests for the __CHANNEL__: prefix. A match yields a new NullChannel.
// Anything else yields the error text the argument tests expect.
commands::ChannelResolver channel_resolver() {
  return [](const Json& ref) -> Result<std::shared_ptr<ChannelSender>> {
    if (ref.is_string() && ref.get<std::string>().rfind("__CHANNEL__:", 0) == 0) {
      return std::shared_ptr<ChannelSender>(std::make_shared<NullChannel>());
    }
    return Err(std::string("invalid channel reference"));
  };
}

// --------------------------------------------------------------- the registry

// The one place that states how many commands the page speaks.
TEST(Registry, PageCommandsMatchThePageContract) {
  // The size is asserted first, so the indexed loop below never reads past kContract.
  const std::vector<commands::Command> rows = commands::page_commands();
  ASSERT_EQ(rows.size(), std::size(kContract));
  std::set<std::string_view> names;
  int sync = 0, queue = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& spec = rows[i];
    const auto& want = kContract[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(spec.name, want.name);
    EXPECT_EQ(spec.plugin, "") << "a page command is no plugin call";
    EXPECT_EQ(spec.shape == Shape::Sync ? "S" : "A", std::string(want.shape));
    EXPECT_EQ(describe_inject(spec), want.inject);
    EXPECT_EQ(describe_keys(spec), want.keys);
    EXPECT_EQ(describe_reply(spec), want.reply);
    names.insert(spec.name);
    sync += spec.shape == Shape::Sync;
    queue += spec.injects_queue;
  }
  // The set catches duplicate names. 28 sync rows out of 57 leaves 29 async, the count
  // SyncAndAsyncShapes expects.
  EXPECT_EQ(names.size(), 57u);
  EXPECT_EQ(sync, 28);
  EXPECT_EQ(queue, 18);
}

TEST(Registry, ARowWithoutABodyOrTwoRowsWithOneKeyAreRefused) {
  FakeShell shell;
  FakeCrashReporter crash;
  Runtime runtime(1, 1);
  App app(shell, runtime, crash);
  auto answer = [](const CommandArgs&) { return Outcome::ok(); };
  using Rows = std::vector<commands::Command>;
  // A row with no body, or two rows with the same name and plugin, make the constructor throw
  // invalid_argument.
  EXPECT_THROW(commands::Dispatcher(app, Rows{{.name = "no_body"}}), std::invalid_argument);
  EXPECT_THROW(
      commands::Dispatcher(app, Rows{{.name = "twice", .body = answer}, {.name = "twice", .body = answer}}),
      std::invalid_argument);
  EXPECT_THROW(commands::Dispatcher(app, Rows{{.name = "check", .plugin = "updater", .body = answer},
                                              {.name = "check", .plugin = "updater", .body = answer}}),
               std::invalid_argument);
  // One name as a page command and as a plugin call are two keys.
  commands::Dispatcher both(
      app, Rows{{.name = "check", .body = answer}, {.name = "check", .plugin = "updater", .body = answer}});
  // The key combines plugin and name, so a page command and a plugin call may share a name.
  EXPECT_EQ(both.rows().size(), 2u);
  // The runtime is shut down here so its threads end before the test returns.
  runtime.shutdown();
}

// --------------------------------------------------------------- dispatching

TEST_F(DispatcherFixture, UnknownNamesAreLeftToTheShellUntouched) {
  // Near misses differ by case, spaces or length. Matching is exact, and a name that matches no
  // row returns false without changing the call.
  for (const char* name :
       {"Get_status", "get_status ", " get_status", "", "GET_STATUS", "get_stat", "nope"}) {
    SCOPED_TRACE(std::string("name: '") + name + "'");
    Json payload = {{"keep", "me"}};
    auto [call, log] = make_call(name, payload);
    EXPECT_FALSE(dispatcher.invoke(call));
    EXPECT_NE(call.reply, nullptr);  // the shell still owns the reply handle
    EXPECT_EQ(call.command, name);
    EXPECT_EQ(std::get<Json>(call.payload), payload);
    // Nothing is recorded, so the shell is left to answer the call itself.
    EXPECT_EQ(log->count(), 0u);
  }
}

TEST_F(DispatcherFixture, EveryCommandAnswersOnceFromItsRowsBody) {
  // The queue is registered so rows that inject it reach their bodies. Each row's body is expected
  // to reply with its own name.
  app.manage_queue(idle_queue());
  for (const auto& spec : dispatcher.rows()) {
    SCOPED_TRACE(std::string(spec.name));
    // valid_payload and channel_resolver let every reader pass, so the outcome comes from the body
    // and not from argument errors.
    auto log = invoke_and_wait(std::string(spec.name), valid_payload(spec), channel_resolver());
    auto reply = log->only();
    EXPECT_EQ(reply.kind, RecordedReply::Kind::Json);
    EXPECT_EQ(reply.value(), Json(std::string(spec.name)));
  }
}

// Sync bodies run on the calling thread before invoke returns; async bodies
// run later on a runtime thread, after invoke has returned.
TEST_F(DispatcherFixture, SyncAndAsyncShapes) {
  app.manage_queue(idle_queue());
  std::mutex mutex;
  std::condition_variable cv;
  bool gate_open = false;
  std::map<std::string, std::thread::id> ran_on;
  for (const auto& spec : dispatcher.rows()) {
    // Every body records its thread. All bodies except get_status then wait on the gate while
    // holding the mutex, so a closed gate keeps async bodies from answering.
    set_body(spec.name, [&, name = std::string(spec.name)](const CommandArgs&) {
      std::unique_lock lock(mutex);
      ran_on[name] = std::this_thread::get_id();
      if (name != "get_status") cv.wait(lock, [&] { return gate_open; });
      return Outcome::ok(name);
    });
  }
  // Hold every runtime thread, so no async command can answer before the gate opens.
  std::vector<std::pair<commands::Call, std::shared_ptr<ReplyLog>>> calls;
  {
    std::lock_guard lock(mutex);
    gate_open = true;  // sync bodies pass at once
  }
  for (const auto& spec : dispatcher.rows()) {
    if (spec.shape != Shape::Sync) continue;
    auto [call, log] = make_call(std::string(spec.name), valid_payload(spec));
    call.resolve_channel = channel_resolver();
    ASSERT_TRUE(dispatcher.invoke(call));
    // One reply right after invoke shows that the sync body and its reply both ran inside invoke.
    EXPECT_EQ(log->count(), 1u) << spec.name << " answered before invoke returned";
    EXPECT_EQ(log->only().value(), Json(std::string(spec.name)));
    // The thread recorded by the body is the test's own thread.
    EXPECT_EQ(ran_on[std::string(spec.name)], std::this_thread::get_id()) << spec.name;
  }
  {
    std::lock_guard lock(mutex);
    // Closing the gate holds each async body on the runtime until every async call has been
    // issued.
    gate_open = false;
  }
  for (const auto& spec : dispatcher.rows()) {
    if (spec.shape != Shape::Async) continue;
    auto [call, log] = make_call(std::string(spec.name), valid_payload(spec));
    call.resolve_channel = channel_resolver();
    ASSERT_TRUE(dispatcher.invoke(call));
    // A reply at this point would mean the body ran inline instead of on the runtime.
    EXPECT_EQ(log->count(), 0u) << spec.name << " must not answer on the calling thread";
    // Call and log are kept so their replies can be checked after the gate opens.
    calls.emplace_back(std::move(call), log);
  }
  {
    std::lock_guard lock(mutex);
    gate_open = true;
  }
  // gate_open is set under the mutex before notify_all, so no waiting body misses the change.
  cv.notify_all();
  for (auto& [call, log] : calls) {
    ASSERT_TRUE(log->wait_for(1)) << call.command;
    EXPECT_EQ(log->only().value(), Json(call.command));
    std::lock_guard lock(mutex);
    // ran_on is read under the mutex because runtime threads write to it.
    EXPECT_NE(ran_on[call.command], std::this_thread::get_id()) << call.command;
  }
  // 29 async rows: the 57 rows minus the 28 sync ones.
  EXPECT_EQ(calls.size(), 29u);
}

TEST_F(DispatcherFixture, BodiesReceiveDecodedArgumentsAndInjectedValues) {
  // The body must receive the same queue object given to manage_queue, and a reference to this
  // fixture's app.
  auto queue = idle_queue();
  app.manage_queue(queue);
  std::optional<Json> request;
  bool saw_app = false, saw_queue = false;
  set_body("enqueue_upload", [&](const CommandArgs& args) {
    request = args.request("request");
    saw_queue = args.queue() == queue;
    return Outcome::ok("entry-id");
  });
  std::vector<std::uint8_t> bytes;
  set_body("save_download", [&](const CommandArgs& args) {
    saw_app = &args.app() == &app;
    bytes = args.bytes("contents");
    return Outcome::ok(args.text("fileName"));
  });
  // Outcome::raw produces a bytes reply instead of JSON, which fits read_recording_file's bytes
  // success form.
  set_body("read_recording_file", [](const CommandArgs&) { return Outcome::raw({0, 159, 255}); });

  // The extra key is ignored. The request reaches the body with its fields in declared order and
  // absent optionals as null.
  auto log = invoke_and_wait("enqueue_upload", Json{{"request", kValidRequest}, {"ignored", 1}});
  EXPECT_EQ(log->only().json_text, "\"entry-id\"");
  EXPECT_TRUE(saw_queue);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->dump(),
            R"({"meetingId":"m","projectId":"p","userId":"u","filePath":"/f.ogg","fileName":"u/m.ogg",)"
            R"("mimeType":null,"authToken":"t","displayName":null})");

  log = invoke_and_wait("save_download", Json{{"fileName", "a.txt"}, {"contents", {0, 7, 255}}});
  EXPECT_EQ(log->only().json_text, "\"a.txt\"");
  EXPECT_TRUE(saw_app);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 7, 255}));

  log = invoke_and_wait("read_recording_file", Json{{"filePath", "/r.ogg"}});
  EXPECT_EQ(log->only().kind, RecordedReply::Kind::Bytes);
  EXPECT_EQ(log->only().bytes, (std::vector<std::uint8_t>{0, 159, 255}));
}

TEST_F(DispatcherFixture, CommandsWithoutKeysIgnoreThePayload) {
  set_body("get_status", [](const CommandArgs&) { return Outcome::ok("idle"); });
  // The payloads include a non-object value and a bytes payload. With no keys to read, no reader
  // looks at them, so every call succeeds.
  for (const commands::Payload& payload :
       {commands::Payload(Json::object()), commands::Payload(Json{{"x", 1}}), commands::Payload(Json(5)),
        commands::Payload(std::vector<std::uint8_t>{1})}) {
    auto log = invoke_and_wait("get_status", payload);
    EXPECT_EQ(log->only().json_text, "\"idle\"");
  }
}

// ------------------------------------------------------ argument and state errors

struct ArgCase {
  const char* name;
  const char* command;
  commands::Payload payload;
  const char* expected;  // the whole reply text
};

TEST_F(DispatcherFixture, ArgumentErrorsByKind) {
  app.manage_queue(idle_queue());
  using Bytes = std::vector<std::uint8_t>;
  // Each message starts with the key and command, followed by the reader's text. A missing key and
  // a non-object payload both read as missing. A bytes payload has its own message, and null is a
  // type error for required text. When several arguments are bad, only the first in row order is
  // reported.
  const ArgCase cases[] = {
      {"text missing (the documented example)", "update_upload_auth_token", Json{{"userId", "u"}},
       "invalid args `accessToken` for command `update_upload_auth_token`: command update_upload_auth_token "
       "missing required key accessToken"},
      {"text of the wrong type", "retry_upload", Json{{"entryId", 7}},
       "invalid args `entryId` for command `retry_upload`: invalid type: an integer, expected a string"},
      {"text null is not absent", "recover_session", Json{{"sessionId", nullptr}},
       "invalid args `sessionId` for command `recover_session`: invalid type: null, expected a string"},
      {"payload not an object", "recover_session", Json::array({"SECRET"}),
       "invalid args `sessionId` for command `recover_session`: command recover_session missing required key "
       "sessionId"},
      {"bytes payload", "open_auth_window", Bytes{1, 2},
       "invalid args `url` for command `open_auth_window`: command open_auth_window expected a value for key "
       "url "
       "but the IPC call used a bytes payload"},
      {"bytes payload for an optional key", "get_recovery_info", Bytes{1},
       "invalid args `projectId` for command `get_recovery_info`: command get_recovery_info expected a value "
       "for "
       "key projectId but the IPC call used a bytes payload"},
      {"optional text of the wrong type", "get_recovery_info", Json{{"projectId", 5}},
       "invalid args `projectId` for command `get_recovery_info`: invalid type: an integer, expected a "
       "string"},
      {"sources not an array", "request_permissions", Json{{"sources", "microphone"}},
       "invalid args `sources` for command `request_permissions`: invalid type: a string, expected a "
       "sequence"},
      {"sources with an unknown word", "start_recording", Json{{"sources", {"microphone", "SECRET"}}},
       "invalid args `sources` for command `start_recording`: unknown variant (not shown), expected "
       "`microphone` "
       "or `system`"},
      {"sources element not a word", "start_recording", Json{{"sources", {true}}},
       "invalid args `sources` for command `start_recording`: invalid type: a boolean, expected a string or "
       "a map"},
      {"u32 negative", "transcribe_recording", Json{{"filePath", "f"}, {"speakers", -1}},
       "invalid args `speakers` for command `transcribe_recording`: invalid value: an integer out of range, "
       "expected u32"},
      {"u32 fractional", "transcribe_recording", Json{{"filePath", "f"}, {"speakers", 2.5}},
       "invalid args `speakers` for command `transcribe_recording`: invalid type: a floating-point number, "
       "expected u32"},
      {"u32 too large", "transcribe_recording", Json{{"filePath", "f"}, {"speakers", 4294967296LL}},
       "invalid args `speakers` for command `transcribe_recording`: invalid value: an integer out of range, "
       "expected u32"},
      {"first failing argument decides", "transcribe_recording", Json{{"speakers", -1}},
       "invalid args `filePath` for command `transcribe_recording`: command transcribe_recording missing "
       "required "
       "key filePath"},
      {"channel missing", "download_speaker_models", Json::object(),
       "invalid args `onProgress` for command `download_speaker_models`: command download_speaker_models "
       "missing "
       "required key onProgress"},
      {"channel not a channel", "download_speaker_models", Json{{"onProgress", "SECRET"}},
       "invalid args `onProgress` for command `download_speaker_models`: invalid channel reference"},
      {"bytes element above 255", "save_download", Json{{"fileName", "f"}, {"contents", {1, 256}}},
       "invalid args `contents` for command `save_download`: invalid value: an integer out of range, "
       "expected u8"},
      {"bytes not an array", "save_download", Json{{"fileName", "f"}, {"contents", "SECRET"}},
       "invalid args `contents` for command `save_download`: invalid type: a string, expected a sequence"},
      {"retention unknown word", "set_local_retention", Json{{"retention", "SECRET"}},
       "invalid args `retention` for command `set_local_retention`: unknown variant (not shown), expected "
       "one of "
       "`keep_until_deleted`, `days_30`, `after_upload_and_transcription`"},
      {"request missing", "enqueue_upload", Json::object(),
       "invalid args `request` for command `enqueue_upload`: command enqueue_upload missing required key "
       "request"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> body_ran{false};
    // The body only flags that it ran; any argument error must end the call before the body is
    // reached.
    set_body(c.command, [&](const CommandArgs&) {
      body_ran = true;
      return Outcome::ok();
    });
    auto log = invoke_and_wait(c.command, c.payload, channel_resolver());
    auto reply = log->only();
    ASSERT_EQ(reply.kind, RecordedReply::Kind::Error);
    EXPECT_EQ(reply.error, Json(c.expected));
    // SECRET sits wherever an input value could be echoed, and no error text may contain it.
    EXPECT_EQ(reply.error.get<std::string>().find("SECRET"), std::string::npos) << "values are never echoed";
    EXPECT_FALSE(body_ran);
  }
}

// An absent key, null, and a payload that is not an object all give nullopt; an empty string stays
// a value.
TEST_F(DispatcherFixture, OptionalTextAbsentAndNullAreBothNone) {
  std::vector<std::optional<std::string>> seen;
  set_body("get_recovery_info", [&](const CommandArgs& args) {
    seen.push_back(args.optional_text("projectId"));
    return Outcome::ok();
  });
  invoke_and_wait("get_recovery_info", Json::object());
  invoke_and_wait("get_recovery_info", Json{{"projectId", nullptr}});
  invoke_and_wait("get_recovery_info", Json(42));  // not an object: the key is absent
  invoke_and_wait("get_recovery_info", Json{{"projectId", ""}});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], std::nullopt);
  EXPECT_EQ(seen[1], std::nullopt);
  EXPECT_EQ(seen[2], std::nullopt);
  EXPECT_EQ(seen[3], std::optional<std::string>(""));
}

TEST_F(DispatcherFixture, MissingQueueStateWinsOverArgumentErrors) {
  // No queue registered, as when the database did not open.
  int queue_commands = 0;
  for (const auto& spec : dispatcher.rows()) {
    SCOPED_TRACE(std::string(spec.name));
    for (const commands::Payload& payload :
         {commands::Payload(Json::object()), commands::Payload(std::vector<std::uint8_t>{1})}) {
      auto log = invoke_and_wait(std::string(spec.name), payload, channel_resolver());
      const auto reply = log->only();
      if (spec.injects_queue) {
        EXPECT_EQ(reply.error,
                  Json("state not managed for field `queue` on command `" + std::string(spec.name) +
                       "`. You must call `.manage()` before using this command"));
      } else {
        // Other rows may succeed or fail on their arguments, but no reply may mention the missing
        // state.
        EXPECT_EQ(reply.value().dump().find("state not managed"), std::string::npos);
      }
    }
    queue_commands += spec.injects_queue;
  }
  // The same 18 queue rows that the registry test counts.
  EXPECT_EQ(queue_commands, 18);
}

// ---------------------------------------------------------- exactly one reply

TEST_F(DispatcherFixture, FailingBodiesStillAnswerOnce) {
  struct Case {
    const char* name;
    const char* command;
    commands::CommandBody body;
    RecordedReply::Kind kind;
  };
  // Each path must still give one error reply: a throw from a sync or an async body, a result that
  // cannot be sent as JSON text, an error object returned by the body, and a body that asks for
  // required text on an optional key.
  const Case cases[] = {
      {"sync body throws", "get_status",
       [](const CommandArgs&) -> Outcome { throw std::runtime_error("SECRET"); }, RecordedReply::Kind::Error},
      {"async body throws", "check_maintenance",
       [](const CommandArgs&) -> Outcome { throw std::runtime_error("SECRET"); }, RecordedReply::Kind::Error},
      {"result that is not valid JSON text", "get_machine_id",
       [](const CommandArgs&) { return Outcome::ok(std::string("\xff\xfe")); }, RecordedReply::Kind::Error},
      {"private-mode error object", "delete_speaker_models",
       [](const CommandArgs&) {
         return Outcome::error_value(Json{{"code", "busy"}, {"message", "m"}});
       },
       RecordedReply::Kind::Error},
      {"wrong accessor in a body", "get_recovery_info",
       [](const CommandArgs& args) { return Outcome::ok(args.text("projectId")); },
       RecordedReply::Kind::Error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_body(c.command, c.body);
    auto log = invoke_and_wait(c.command, Json::object());
    auto reply = log->only();
    EXPECT_EQ(reply.kind, c.kind);
    // An error may be a plain string or a JSON object, but exception messages must not reach
    // string errors.
    EXPECT_TRUE(reply.error.is_string() || reply.error.is_object());
    if (reply.error.is_string()) {
      EXPECT_EQ(reply.error.get<std::string>().find("SECRET"), std::string::npos);
    }
  }
  // The body set in the loop is still in place, so this shows the error object is passed through
  // unchanged rather than turned into text.
  auto log = invoke_and_wait("delete_speaker_models", Json::object());
  EXPECT_EQ(log->only().error.dump(), R"({"code":"busy","message":"m"})");
}

// ------------------------------------------------------------------ plugin rows

// Plugin calls are rows too: granted per key by the calling window, read with
// the plugin kinds' texts, answered once even when the answer comes later.
class PluginRows : public AppFixture {
 protected:
  // Five plugin rows. One reads text. One reads an exit code and answers through the callback. One
  // keeps the callback in later. One drops its callback without calling it. One returns text that
  // is not UTF-8.
  std::vector<commands::Command> rows() {
    using enum ArgKind;
    return {
        {.name = "open_url",
         .plugin = "opener",
         .args = {{"url", PluginText}},
         .error = commands::ErrorForm::Text,
         .body = [](const CommandArgs& a) { return Outcome::ok(a.text("url")); }},
        {.name = "exit",
         .plugin = "process",
         .args = {{"code", PluginExitCode}},
         .body = [](const CommandArgs& a,
                    commands::Answer answer) { answer(Outcome::ok(a.exit_code("code"))); }},
        {.name = "check",
         .plugin = "updater",
         .body = [this](const CommandArgs&, commands::Answer answer) { later = std::move(answer); }},
        {.name = "forgets", .plugin = "updater", .body = [](const CommandArgs&, commands::Answer) {}},
        {.name = "title",
         .plugin = "window",
         .body = [](const CommandArgs&) { return Outcome::ok(std::string("T\xff")); }},
    };
  }

  // The grant covers exactly this key unless granted is false. invoke must accept the call, and
  // the helper waits for its one reply.
  RecordedReply call(const std::string& key, Json payload, bool granted = true) {
    auto [c, log] = make_call(key, std::move(payload));
    if (granted) c.permitted = [key](std::string_view asked) { return asked == key; };
    EXPECT_TRUE(dispatcher.invoke(c)) << key;
    EXPECT_TRUE(log->wait_for(1)) << key;
    return log->only();
  }

  // Set by the check body; AnAnswerThatComesLaterIsSentOnce calls it after invoke has returned.
  commands::Answer later;
  // Members are built in declaration order, so later already exists when the check body can first
  // write to it.
  commands::Dispatcher dispatcher{app, rows()};
};

TEST_F(PluginRows, RepliesByKind) {
  struct Case {
    const char* name;
    const char* key;
    Json payload;
    Json value;  // the result, or the error text
  };
  // For plugin text, a missing key, a wrong type and a non-object payload all give the same short
  // message. An exit code that is absent or not an integer reads as 0. A callback that is dropped
  // becomes an ended-without-reply error.
  const Case cases[] = {
      {"text read", "plugin:opener|open_url", {{"url", "https://x.test"}}, "https://x.test"},
      {"text missing", "plugin:opener|open_url", Json::object(),
       "invalid args `url` for command `open_url`: expected a string"},
      {"text of the wrong type",
       "plugin:opener|open_url",
       {{"url", 5}},
       "invalid args `url` for command `open_url`: expected a string"},
      {"arguments not an object", "plugin:opener|open_url", Json::array({"url"}),
       "invalid args `url` for command `open_url`: expected a string"},
      {"exit code given", "plugin:process|exit", {{"code", 3}}, 3},
      {"exit code absent", "plugin:process|exit", Json::object(), 0},
      {"exit code not an integer", "plugin:process|exit", {{"code", "3"}}, 0},
      {"an answer that never comes", "plugin:updater|forgets", Json::object(),
       "command plugin:updater|forgets ended without a reply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(call(c.key, c.payload).value(), c.value);
  }
  // Text that is not UTF-8 is replaced rather than failing the reply.
  EXPECT_EQ(call("plugin:window|title", Json::object()).json_text, "\"T\xef\xbf\xbd\"");
}

TEST_F(PluginRows, RefusedWithoutTheWindowsGrantAndUnknownKeysAreLeftToTheShell) {
  // Without a grant, or with a grant only for another key, invoke still takes the call but answers
  // with the ACL error.
  EXPECT_EQ(call("plugin:opener|open_url", {{"url", "u"}}, /*granted=*/false).error,
            Json("Command plugin:opener|open_url not allowed by ACL"));
  auto [other_key, log] = make_call("plugin:opener|open_url", Json{{"url", "u"}});
  other_key.permitted = [](std::string_view key) { return key == "plugin:updater|check"; };
  EXPECT_TRUE(dispatcher.invoke(other_key));
  EXPECT_EQ(log->only().error, Json("Command plugin:opener|open_url not allowed by ACL"));
  // These keys differ from a row by name, by a missing plugin prefix, by a trailing space or by
  // case. Even with every key granted, invoke returns false and the caller keeps the reply handle.
  for (const char* name :
       {"plugin:opener|nope", "open_url", "plugin:opener|open_url ", "plugin:Opener|open_url"}) {
    auto [c, unknown] = make_call(name);
    c.permitted = [](std::string_view) { return true; };
    EXPECT_FALSE(dispatcher.invoke(c)) << name;
    EXPECT_NE(c.reply, nullptr) << name;
  }
}

TEST_F(PluginRows, AnAnswerThatComesLaterIsSentOnce) {
  auto [c, log] = make_call("plugin:updater|check");
  c.permitted = [](std::string_view) { return true; };
  ASSERT_TRUE(dispatcher.invoke(c));
  // Nothing is sent until later is called. The first answer goes out and the second is dropped.
  EXPECT_EQ(log->count(), 0u);
  ASSERT_TRUE(later);
  later(Outcome::ok("v2"));
  later(Outcome::error("again"));  // dropped
  ASSERT_EQ(log->count(), 1u);
  EXPECT_EQ(log->only().value(), Json("v2"));
}

// The pool is shut down before the call, so the async task never runs. Even so, by the end of the
// block the call has the ended-without-reply error and its reply handle has been destroyed.
TEST(DispatcherLifetime, AnAsyncCallWhoseTaskNeverRunsIsStillAnswered) {
  FakeShell shell;
  FakeCrashReporter crash;
  std::shared_ptr<ReplyLog> log;
  {
    Runtime runtime(1, 1);
    runtime.shutdown();  // the pool takes no more work
    App app(shell, runtime, crash);
    commands::Dispatcher dispatcher(app, commands::page_commands());
    auto [call, call_log] = make_call("check_maintenance");
    log = call_log;
    EXPECT_TRUE(dispatcher.invoke(call));
  }
  ASSERT_EQ(log->count(), 1u);
  EXPECT_EQ(log->only().error, Json("command check_maintenance ended without a reply"));
  EXPECT_TRUE(log->handle_destroyed());
}

}  // namespace
}  // namespace quorvel::testing
