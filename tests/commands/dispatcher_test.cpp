#include "commands/dispatcher.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "support/dispatcher_test_support.h"

namespace quorvel::testing {
namespace {

using commands::ArgKind;
using commands::CommandArgs;
using commands::Outcome;
using commands::Shape;

// The page's contract, written out independently of the table in the core:
// name, shape, injected values, page keys with kinds in decoding order.
struct Expected {
  const char* name;
  const char* shape;   // "S" or "A"
  const char* inject;  // "", "app", "queue", "app,queue"
  const char* keys;    // "key:kind key:kind"
};
const Expected kContract[] = {
    {"get_status", "S", "", ""},
    {"get_progress", "S", "", ""},
    {"get_audio_level", "S", "", ""},
    {"get_capabilities", "S", "", ""},
    {"check_permissions", "S", "", ""},
    {"get_platform_info", "S", "", ""},
    {"get_recovery_info", "S", "", "projectId:text?"},
    {"get_system_audio_capturing", "S", "", ""},
    {"get_capture_error", "S", "", ""},
    {"start_recording", "A", "", "sources:sources projectId:text?"},
    {"pause_recording", "A", "", ""},
    {"resume_recording", "A", "", ""},
    {"stop_recording", "A", "", ""},
    {"cancel_recording", "A", "", ""},
    {"save_chunk", "A", "", ""},
    {"stop_recording_for_recovery", "A", "", ""},
    {"recover_session", "A", "", "sessionId:text"},
    {"dismiss_recovery", "A", "", "sessionId:text"},
    {"request_permissions", "A", "", "sources:sources"},
    {"restart_microphone_capture", "A", "", ""},
    {"read_recording_file", "A", "", "filePath:text"},
    {"delete_recording_file", "A", "", "filePath:text"},
    {"close_main_window", "A", "app", ""},
    {"discard_recording_file", "A", "queue", "filePath:text"},
    {"register_local_recording", "A", "queue", "meetingId:text userId:text filePath:text displayName:text?"},
    {"get_meeting_local_recording", "A", "queue", "meetingId:text"},
    {"reveal_meeting_recording", "A", "app,queue", "meetingId:text"},
    {"reveal_recordings_folder", "A", "app", ""},
    {"get_recordings_folder", "A", "", ""},
    {"mark_local_recording_processed", "A", "queue", "meetingId:text"},
    {"set_local_retention", "A", "queue", "retention:retention"},
    {"get_local_retention", "A", "queue", ""},
    {"copy_meeting_recording_to_downloads", "A", "app,queue", "meetingId:text"},
    {"save_download", "S", "app", "fileName:text contents:bytes"},
    {"save_meeting_markdown", "A", "queue", "meetingId:text suggestedStem:text contents:text"},
    {"enqueue_upload", "S", "queue", "request:request"},
    {"retry_upload", "S", "queue", "entryId:text"},
    {"cancel_upload", "S", "queue", "entryId:text"},
    {"get_upload_queue_stats", "S", "queue", "userId:text?"},
    {"get_upload_queue_entries", "S", "queue", "userId:text? status:text?"},
    {"update_upload_auth_token", "S", "queue", "userId:text accessToken:text"},
    {"clear_upload_auth_tokens", "S", "queue", ""},
    {"check_mom_idempotency", "S", "queue", "meetingId:text"},
    {"record_mom_triggered", "S", "queue", "meetingId:text"},
    {"private_mode_status", "A", "", ""},
    {"download_speaker_models", "A", "", "onProgress:channel"},
    {"cancel_model_download", "S", "", ""},
    {"delete_speaker_models", "S", "", ""},
    {"transcribe_recording", "A", "", "filePath:text speakers:u32 locale:text? onProgress:channel"},
    {"cancel_transcription", "S", "", ""},
    {"prepare_vault_key", "S", "app", ""},
    {"legacy_vault_exists", "S", "app", ""},
    {"delete_legacy_vault", "S", "app", ""},
    {"open_auth_window", "S", "app", "url:text"},
    {"close_auth_window", "S", "app", ""},
    {"get_machine_id", "S", "", ""},
    {"check_maintenance", "A", "", ""},
};

std::string describe_keys(const commands::CommandSpec& spec) {
  std::string out;
  for (const auto& a : spec.args) {
    if (!out.empty()) out += ' ';
    out += std::string(a.key) + ":" + std::string(commands::arg_kind_name(a.kind));
  }
  return out;
}

std::string describe_inject(const commands::CommandSpec& spec) {
  std::string out = spec.injects_app ? "app" : "";
  if (spec.injects_queue) out += out.empty() ? "queue" : ",queue";
  return out;
}

const Json kValidRequest = {{"meetingId", "m"}, {"projectId", "p"}, {"userId", "u"},     {"filePath", "/f.ogg"},
                            {"fileName", "u/m.ogg"}, {"authToken", "t"}};

// A payload that every reader of the command accepts.
Json valid_payload(const commands::CommandSpec& spec) {
  Json payload = Json::object();
  for (const auto& a : spec.args) {
    std::string key(a.key);
    switch (a.kind) {
      case ArgKind::Text: payload[key] = "x"; break;
      case ArgKind::OptText: break;  // absent is fine
      case ArgKind::Sources: payload[key] = {"microphone", "system"}; break;
      case ArgKind::U32: payload[key] = 2; break;
      case ArgKind::Bytes: payload[key] = {1, 2, 255}; break;
      case ArgKind::Retention: payload[key] = "days_30"; break;
      case ArgKind::Request: payload[key] = kValidRequest; break;
      case ArgKind::Channel: payload[key] = "__CHANNEL__:1"; break;
    }
  }
  return payload;
}

class NullChannel : public ChannelSender {
 public:
  Status<> send(const Json&) override { return {}; }
};

commands::ChannelResolver channel_resolver() {
  return [](const Json& ref) -> Result<std::shared_ptr<ChannelSender>> {
    if (ref.is_string() && ref.get<std::string>().rfind("__CHANNEL__:", 0) == 0) {
      return std::shared_ptr<ChannelSender>(std::make_shared<NullChannel>());
    }
    return Err(std::string("invalid channel reference"));
  };
}

// ------------------------------------------------------------------ the table

TEST(CommandTable, MatchesThePageContract) {
  auto table = commands::command_table();
  ASSERT_EQ(table.size(), std::size(kContract));
  std::set<std::string_view> names;
  int sync = 0, queue = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& spec = table[i];
    const auto& want = kContract[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(spec.name, want.name);
    EXPECT_EQ(spec.shape == Shape::Sync ? "S" : "A", std::string(want.shape));
    EXPECT_EQ(describe_inject(spec), want.inject);
    EXPECT_EQ(describe_keys(spec), want.keys);
    names.insert(spec.name);
    sync += spec.shape == Shape::Sync;
    queue += spec.injects_queue;
  }
  EXPECT_EQ(names.size(), 57u);
  EXPECT_EQ(sync, 28);
  EXPECT_EQ(queue, 18);
  EXPECT_EQ(commands::find_command("read_recording_file")->success, commands::SuccessForm::Bytes);
  for (const char* object_error : {"download_speaker_models", "transcribe_recording", "delete_speaker_models"}) {
    EXPECT_EQ(commands::find_command(object_error)->error, commands::ErrorForm::Object) << object_error;
  }
}

// --------------------------------------------------------------- dispatching

TEST_F(DispatcherFixture, UnknownNamesAreLeftToTheShellUntouched) {
  for (const char* name : {"Get_status", "get_status ", " get_status", "", "GET_STATUS", "get_stat", "nope"}) {
    SCOPED_TRACE(std::string("name: '") + name + "'");
    Json payload = {{"keep", "me"}};
    auto [call, log] = make_call(name, payload);
    EXPECT_FALSE(dispatcher.invoke(call));
    EXPECT_NE(call.reply, nullptr);  // the shell still owns the reply handle
    EXPECT_EQ(call.command, name);
    EXPECT_EQ(std::get<Json>(call.payload), payload);
    EXPECT_EQ(log->count(), 0u);
  }
}

TEST_F(DispatcherFixture, EveryCommandAnswersOnceWithThePlaceholderUntilItsBodyLands) {
  app.manage_queue(stand_in_queue());
  for (const auto& spec : commands::command_table()) {
    SCOPED_TRACE(std::string(spec.name));
    auto log = invoke_and_wait(std::string(spec.name), valid_payload(spec), channel_resolver());
    auto reply = log->only();
    EXPECT_EQ(reply.kind, RecordedReply::Kind::Error);
    EXPECT_EQ(reply.error, Json("not available in this build: " + std::string(spec.name)));
  }
}

// Sync bodies run on the calling thread before invoke returns; async bodies
// run later on a runtime thread, after invoke has returned.
TEST_F(DispatcherFixture, SyncAndAsyncShapes) {
  app.manage_queue(stand_in_queue());
  std::mutex mutex;
  std::condition_variable cv;
  bool gate_open = false;
  std::map<std::string, std::thread::id> ran_on;
  for (const auto& spec : commands::command_table()) {
    dispatcher.set_body(spec.name, [&, name = std::string(spec.name)](const CommandArgs&) {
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
  for (const auto& spec : commands::command_table()) {
    if (spec.shape != Shape::Sync) continue;
    auto [call, log] = make_call(std::string(spec.name), valid_payload(spec));
    call.resolve_channel = channel_resolver();
    ASSERT_TRUE(dispatcher.invoke(call));
    EXPECT_EQ(log->count(), 1u) << spec.name << " answered before invoke returned";
    EXPECT_EQ(log->only().value(), Json(std::string(spec.name)));
    EXPECT_EQ(ran_on[std::string(spec.name)], std::this_thread::get_id()) << spec.name;
  }
  {
    std::lock_guard lock(mutex);
    gate_open = false;
  }
  for (const auto& spec : commands::command_table()) {
    if (spec.shape != Shape::Async) continue;
    auto [call, log] = make_call(std::string(spec.name), valid_payload(spec));
    call.resolve_channel = channel_resolver();
    ASSERT_TRUE(dispatcher.invoke(call));
    EXPECT_EQ(log->count(), 0u) << spec.name << " must not answer on the calling thread";
    calls.emplace_back(std::move(call), log);
  }
  {
    std::lock_guard lock(mutex);
    gate_open = true;
  }
  cv.notify_all();
  for (auto& [call, log] : calls) {
    ASSERT_TRUE(log->wait_for(1)) << call.command;
    EXPECT_EQ(log->only().value(), Json(call.command));
    std::lock_guard lock(mutex);
    EXPECT_NE(ran_on[call.command], std::this_thread::get_id()) << call.command;
  }
  EXPECT_EQ(calls.size(), 29u);
}

TEST_F(DispatcherFixture, BodiesReceiveDecodedArgumentsAndInjectedValues) {
  auto queue = stand_in_queue();
  app.manage_queue(queue);
  std::optional<Json> request;
  bool saw_app = false, saw_queue = false;
  dispatcher.set_body("enqueue_upload", [&](const CommandArgs& args) {
    request = args.request("request");
    saw_queue = args.queue() == queue;
    return Outcome::ok("entry-id");
  });
  std::vector<std::uint8_t> bytes;
  dispatcher.set_body("save_download", [&](const CommandArgs& args) {
    saw_app = &args.app() == &app;
    bytes = args.bytes("contents");
    return Outcome::ok(args.text("fileName"));
  });
  dispatcher.set_body("read_recording_file", [](const CommandArgs&) { return Outcome::raw({0, 159, 255}); });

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
  dispatcher.set_body("get_status", [](const CommandArgs&) { return Outcome::ok("idle"); });
  for (const commands::Payload& payload : {commands::Payload(Json::object()), commands::Payload(Json{{"x", 1}}),
                                           commands::Payload(Json(5)), commands::Payload(std::vector<std::uint8_t>{1})}) {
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
  app.manage_queue(stand_in_queue());
  using Bytes = std::vector<std::uint8_t>;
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
       "invalid args `url` for command `open_auth_window`: command open_auth_window expected a value for key url "
       "but the IPC call used a bytes payload"},
      {"bytes payload for an optional key", "get_recovery_info", Bytes{1},
       "invalid args `projectId` for command `get_recovery_info`: command get_recovery_info expected a value for "
       "key projectId but the IPC call used a bytes payload"},
      {"optional text of the wrong type", "get_recovery_info", Json{{"projectId", 5}},
       "invalid args `projectId` for command `get_recovery_info`: invalid type: an integer, expected a string"},
      {"sources not an array", "request_permissions", Json{{"sources", "microphone"}},
       "invalid args `sources` for command `request_permissions`: invalid type: a string, expected a sequence"},
      {"sources with an unknown word", "start_recording", Json{{"sources", {"microphone", "SECRET"}}},
       "invalid args `sources` for command `start_recording`: unknown variant (not shown), expected `microphone` "
       "or `system`"},
      {"sources element not a word", "start_recording", Json{{"sources", {true}}},
       "invalid args `sources` for command `start_recording`: invalid type: a boolean, expected a string or a map"},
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
       "invalid args `filePath` for command `transcribe_recording`: command transcribe_recording missing required "
       "key filePath"},
      {"channel missing", "download_speaker_models", Json::object(),
       "invalid args `onProgress` for command `download_speaker_models`: command download_speaker_models missing "
       "required key onProgress"},
      {"channel not a channel", "download_speaker_models", Json{{"onProgress", "SECRET"}},
       "invalid args `onProgress` for command `download_speaker_models`: invalid channel reference"},
      {"bytes element above 255", "save_download", Json{{"fileName", "f"}, {"contents", {1, 256}}},
       "invalid args `contents` for command `save_download`: invalid value: an integer out of range, expected u8"},
      {"bytes not an array", "save_download", Json{{"fileName", "f"}, {"contents", "SECRET"}},
       "invalid args `contents` for command `save_download`: invalid type: a string, expected a sequence"},
      {"retention unknown word", "set_local_retention", Json{{"retention", "SECRET"}},
       "invalid args `retention` for command `set_local_retention`: unknown variant (not shown), expected one of "
       "`keep_until_deleted`, `days_30`, `after_upload_and_transcription`"},
      {"request missing", "enqueue_upload", Json::object(),
       "invalid args `request` for command `enqueue_upload`: command enqueue_upload missing required key request"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> body_ran{false};
    dispatcher.set_body(c.command, [&](const CommandArgs&) {
      body_ran = true;
      return Outcome::ok();
    });
    auto log = invoke_and_wait(c.command, c.payload, channel_resolver());
    auto reply = log->only();
    ASSERT_EQ(reply.kind, RecordedReply::Kind::Error);
    EXPECT_EQ(reply.error, Json(c.expected));
    EXPECT_EQ(reply.error.get<std::string>().find("SECRET"), std::string::npos) << "values are never echoed";
    EXPECT_FALSE(body_ran);
  }
}

TEST_F(DispatcherFixture, OptionalTextAbsentAndNullAreBothNone) {
  std::vector<std::optional<std::string>> seen;
  dispatcher.set_body("get_recovery_info", [&](const CommandArgs& args) {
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
  for (const auto& spec : commands::command_table()) {
    SCOPED_TRACE(std::string(spec.name));
    for (const commands::Payload& payload :
         {commands::Payload(Json::object()), commands::Payload(std::vector<std::uint8_t>{1})}) {
      auto log = invoke_and_wait(std::string(spec.name), payload, channel_resolver());
      auto text = log->only().error.get<std::string>();
      if (spec.injects_queue) {
        EXPECT_EQ(text, "state not managed for field `queue` on command `" + std::string(spec.name) +
                            "`. You must call `.manage()` before using this command");
      } else {
        EXPECT_EQ(text.find("state not managed"), std::string::npos);
      }
    }
    queue_commands += spec.injects_queue;
  }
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
  const Case cases[] = {
      {"sync body throws", "get_status", [](const CommandArgs&) -> Outcome { throw std::runtime_error("SECRET"); },
       RecordedReply::Kind::Error},
      {"async body throws", "check_maintenance",
       [](const CommandArgs&) -> Outcome { throw std::runtime_error("SECRET"); }, RecordedReply::Kind::Error},
      {"result that is not valid JSON text", "get_machine_id",
       [](const CommandArgs&) { return Outcome::ok(std::string("\xff\xfe")); }, RecordedReply::Kind::Error},
      {"private-mode error object", "delete_speaker_models",
       [](const CommandArgs&) { return Outcome::error_value(Json{{"code", "busy"}, {"message", "m"}}); },
       RecordedReply::Kind::Error},
      {"wrong accessor in a body", "get_recovery_info",
       [](const CommandArgs& args) { return Outcome::ok(args.text("projectId")); }, RecordedReply::Kind::Error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dispatcher.set_body(c.command, c.body);
    auto log = invoke_and_wait(c.command, Json::object());
    auto reply = log->only();
    EXPECT_EQ(reply.kind, c.kind);
    EXPECT_TRUE(reply.error.is_string() || reply.error.is_object());
    if (reply.error.is_string()) {
      EXPECT_EQ(reply.error.get<std::string>().find("SECRET"), std::string::npos);
    }
  }
  auto log = invoke_and_wait("delete_speaker_models", Json::object());
  EXPECT_EQ(log->only().error.dump(), R"({"code":"busy","message":"m"})");
}

TEST(DispatcherLifetime, AnAsyncCallWhoseTaskNeverRunsIsStillAnswered) {
  FakeShell shell;
  FakeCrashReporter crash;
  std::shared_ptr<ReplyLog> log;
  {
    Runtime runtime(1, 1);
    runtime.shutdown();  // the pool takes no more work
    App app(shell, runtime, crash);
    commands::Dispatcher dispatcher(app);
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
