// The accessor that the upload queue defines beside its state, for the
// library tests' reduced state (library_fixture.h): the opaque pointer is
// turned back into the TestQueueState it was made from.
#include "library_fixture.h"

namespace quorvel::upload {
std::shared_ptr<UploadDb> queue_db(const UploadQueue& queue) {
  return reinterpret_cast<const library::testing::TestQueueState&>(queue).db;
}
}  // namespace quorvel::upload
