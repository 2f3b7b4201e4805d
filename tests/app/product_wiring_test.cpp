// The product's composition: the product's rows are the registry's page
// commands, each with its area's body, and setup has every subsystem's step.
#include "app/product_wiring.h"

#include <gtest/gtest.h>

#include "commands/registry.h"
#include "support/dispatcher_test_support.h"

namespace quorvel::testing {
namespace {

using ProductWiring = DispatcherFixture;

TEST_F(ProductWiring, EveryPageCommandGetsItsAreasBody) {
  std::vector<commands::Command> rows = product_commands(app, {}, product_audio_engine(crash));
  const std::vector<commands::Command> page = commands::page_commands();
  ASSERT_EQ(rows.size(), page.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(std::string(page[i].name));
    EXPECT_EQ(rows[i].key(), page[i].key());
    EXPECT_TRUE(std::get<commands::CommandBody>(rows[i].body))
        << "every page command answers before it returns";
  }
  // The dispatcher takes them all and knows no other name.
  commands::Dispatcher product(app, std::move(rows));
  auto [call, log] = make_call("no_such_command");
  EXPECT_FALSE(product.invoke(call));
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

  const HandlerDeps deps = product_handler_deps(std::make_shared<audio::DeferredEngine>(audio::EngineDeps{}));
  EXPECT_TRUE(deps.is_recording_active);
  EXPECT_TRUE(deps.preserve_live_recording);
}

}  // namespace
}  // namespace quorvel::testing
