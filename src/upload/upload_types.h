// The upload queue's records are the store's (store/upload_types.h,
// store/records.h); the upload code names them as its own.
#pragma once

#include "store/records.h"
#include "store/time_format.h"
#include "store/upload_types.h"

namespace quorvel::upload {

using store::category_word;
using store::ErrorCategory;
using store::IdempotencyRecord;
using store::NewLocalRecording;
using store::parse_error_category;
using store::parse_upload_status;
using store::QueueStats;
using store::status_word;
using store::TimePoint;
using store::UploadEntry;
using store::UploadStatus;

using store::format_rfc3339;
using store::parse_rfc3339;
using store::UtcSuffix;

}  // namespace quorvel::upload
