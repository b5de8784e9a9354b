#include "message_sound.h"

#include <canberra.h>

#include <cstdint>
#include <fstream>
#include <mutex>

namespace korvane {
namespace {

// One id for every message sound, so that a new one can cancel the one before.
constexpr std::uint32_t MESSAGE_SOUND_ID = 1;
constexpr const char* DEFAULT_MESSAGE_EVENT = "message-new-instant";

std::mutex& sound_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Created on first use and kept for the life of the process; null when no context can be made.
ca_context* sound_context() {
  static ca_context* context = [] {
    ca_context* made = nullptr;
    if (ca_context_create(&made) != CA_SUCCESS) {
      return static_cast<ca_context*>(nullptr);
    }
    ca_context_change_props(made, CA_PROP_APPLICATION_NAME, "korvane-workbench", nullptr);
    return made;
  }();
  return context;
}

} // namespace

SoundSource choose_sound_source(const std::string& wav_path) {
  // libcanberra gives the same error for a missing file and a missing sound device,
  // so readability is checked here rather than inferred from its answer.
  std::ifstream file(wav_path, std::ios::binary);
  char first_byte = 0;
  if (file && file.read(&first_byte, 1)) {
    return SoundSource::File;
  }
  return SoundSource::DefaultEvent;
}

void play_message_sound(const std::string& wav_path) {
  const SoundSource source = choose_sound_source(wav_path);
  std::lock_guard lock(sound_mutex());
  ca_context* context = sound_context();
  if (context == nullptr) {
    return;
  }
  ca_context_cancel(context, MESSAGE_SOUND_ID);
  int result = CA_ERROR_NOTFOUND;
  if (source == SoundSource::File) {
    result = ca_context_play(context, MESSAGE_SOUND_ID, CA_PROP_MEDIA_FILENAME, wav_path.c_str(), nullptr);
  }
  // A file that is there but cannot be played also falls back, as PlaySound does.
  if (result != CA_SUCCESS) {
    ca_context_play(context, MESSAGE_SOUND_ID, CA_PROP_EVENT_ID, DEFAULT_MESSAGE_EVENT, nullptr);
  }
}

} // namespace korvane
