// The desktop start of a build without the Qt shell: there is no window to
// show, so it says so and fails. The worker mode works all the same.
#include <cstdio>

#include "app/run_desktop.h"

namespace quorvel::app {

int run_desktop(int, char**) {
  std::fputs("this build has no desktop shell\n", stderr);
  return 1;
}

}  // namespace quorvel::app
