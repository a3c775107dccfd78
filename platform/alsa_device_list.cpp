// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/alsa_device_list.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <array>
#include <cstdlib>
#include <string_view>

namespace orvane {

namespace {

// Sound servers that take any rate. (JACK runs at one fixed rate and only
// when its server has been started, so it is left out.)
constexpr std::array<std::string_view, 2> kSoundServers = {"pulse", "pipewire"};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The shown name of an accepted device, or "" if it is not offered.
std::string ShownName(const AlsaHint& hint) {
    const std::string line = FirstLine(hint.description);
    const std::string& fallback = line.empty() ? hint.name : line;
    if (std::find(kSoundServers.begin(), kSoundServers.end(), hint.name) != kSoundServers.end()) {
        return fallback;
    }
    if (StartsWith(hint.name, "sysdefault:")) {
        // "HDA Intel PCH, ALC3246 Analog": the card stands for its default.
        const auto comma = line.find(", ");
        return comma == std::string::npos ? fallback : line.substr(0, comma);
    }
    if (StartsWith(hint.name, "plughw:")) {
        return fallback; // "HDA Intel PCH, HDMI 0"
    }
    return {};
}

} // namespace

std::vector<ListedDevice> ChooseOutputs(const std::vector<AlsaHint>& hints) {
    std::vector<ListedDevice> out;
    out.push_back({"default", kDefaultOutputName});
    for (const AlsaHint& hint : hints) {
        if (hint.ioid == "Input" || hint.name == "default" || hint.name == "null") {
            continue;
        }
        const bool known = std::any_of(out.begin(), out.end(),
                                       [&](const ListedDevice& d) { return d.pcm == hint.name; });
        if (known) {
            continue;
        }
        std::string name = ShownName(hint);
        if (name.empty()) {
            continue;
        }
        AppendListedDevice(out, hint.name, std::move(name));
    }
    return out;
}

std::vector<ListedDevice> ListAlsaOutputs() {
    std::vector<AlsaHint> hints;
    void** list = nullptr;
    if (snd_device_name_hint(-1, "pcm", &list) == 0 && list) {
        for (void** h = list; *h; ++h) {
            AlsaHint hint;
            for (auto [field, target] :
                 {std::pair{"NAME", &hint.name}, std::pair{"DESC", &hint.description},
                  std::pair{"IOID", &hint.ioid}}) {
                if (char* value = snd_device_name_get_hint(*h, field)) {
                    *target = value;
                    std::free(value);
                }
            }
            if (!hint.name.empty()) {
                hints.push_back(std::move(hint));
            }
        }
        snd_device_name_free_hint(list);
    }
    return KeepPlayable(ChooseOutputs(hints), AlsaOutputOpens);
}

std::vector<ListedDevice> KeepPlayable(std::vector<ListedDevice> outputs,
                                       const std::function<bool(const std::string& pcm)>& canPlay) {
    std::erase_if(outputs, [&](const ListedDevice& d) { return !canPlay(d.pcm); });
    return outputs;
}

bool AlsaOutputOpens(const std::string& pcm) {
    snd_pcm_t* handle = nullptr;
    // Non-blocking: a device busy with another program is not waited for.
    if (snd_pcm_open(&handle, pcm.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return false;
    }
    snd_pcm_close(handle);
    return true;
}

} // namespace orvane
