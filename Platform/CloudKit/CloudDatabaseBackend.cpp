#include "Platform/CloudKit/CloudDatabaseBackend.h"

namespace platform {

CloudDatabaseBackend::~CloudDatabaseBackend() = default;

} // namespace platform
