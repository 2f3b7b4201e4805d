// The product's composition: after start-up wiring, no command of the table is
// left with the "not available in this build" placeholder, and setup has every
// subsystem's step.
#include "app/product_wiring.h"

#include <gtest/gtest.h>

#include "support/dispatcher_test_support.h"
#include "commands/command_table.h"

namespace quorvel::testing {
namespace {

using ProductWiring = DispatcherFixture;

TEST_F(ProductWiring, EveryCommandOfTheTableGetsItsSubsystemsBody) {
  for (const auto& spec : commands::command_table()) {
    EXPECT_FALSE(dispatcher.has_body(spec.name)) << spec.name << " has a body before wiring";
  }
  register_product_commands(dispatcher, app, {});
  for (const auto& spec : commands::command_table()) {
    EXPECT_TRUE(dispatcher.has_body(spec.name)) << spec.name << " still answers the placeholder";
  }
  EXPECT_FALSE(dispatcher.has_body("no_such_command"));
}

TEST(ProductSetupSteps, EveryStartUpStepIsPresent) {
  const SetupSteps steps = product_setup_steps();
  EXPECT_TRUE(steps.init_audio_system);
  EXPECT_TRUE(steps.cleanup_stale_recovery);
  EXPECT_TRUE(steps.open_upload_queue);
  EXPECT_TRUE(steps.spawn_upload_processor);
  EXPECT_TRUE(steps.apply_local_retention);
  EXPECT_TRUE(steps.sweep_orphan_recordings);
  // register_queue stays empty: setup then makes the queue the managed state itself.
  EXPECT_EQ(steps.deep_link_schemes, std::vector<std::string>{"quorvel"});

  const HandlerDeps deps = product_handler_deps();
  EXPECT_TRUE(deps.is_recording_active);
  EXPECT_TRUE(deps.preserve_live_recording);
}

}  // namespace
}  // namespace quorvel::testing
