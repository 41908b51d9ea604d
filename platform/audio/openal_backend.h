#pragma once
// The sound device, through OpenAL Soft. Only the audio system opens it; the
// library is loaded then (dlopen), so runs without sound never map it.

#include <memory>
#include <string>

#include "platform/audio/audio_backend.h"

namespace pd {

// nullptr with `error` set when no library, device or context can be had.
std::unique_ptr<AudioBackend> openOpenAlBackend(std::string& error);

}  // namespace pd
