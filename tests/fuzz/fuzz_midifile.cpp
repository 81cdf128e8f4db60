// Reads arbitrary bytes as a song. A song let through must come out the same when read again,
// and must play on the synthesizer's looping player without ever spinning in place: the fuzzer's
// time limit catches a render that never returns.
#include <fluidsynth.h>

#include <cstdint>
#include <cstdlib>

#include "audio/MidiFile.h"

namespace {
fluid_synth_t* Synth() {
    static fluid_synth_t* synth = [] {
        // Without a soundfont, notes make no sound; the player keeps time all the same.
        for (int level = 0; level < LAST_LOG_LEVEL; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
        fluid_settings_t* settings = new_fluid_settings();
        fluid_settings_setstr(settings, "player.timing-source", "sample");
        fluid_settings_setint(settings, "synth.device-id", 16);
        return new_fluid_synth(settings);
    }();
    return synth;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<std::vector<uint8_t>> song = NormalizeMidiFile(data, size);
    if (!song) return 0;
    std::optional<std::vector<uint8_t>> again = NormalizeMidiFile(song->data(), song->size());
    if (!again || *again != *song) std::abort();

    fluid_synth_t* synth = Synth();
    fluid_player_t* player = new_fluid_player(synth);
    fluid_player_add_mem(player, song->data(), song->size());
    fluid_player_set_loop(player, -1);
    fluid_player_play(player);
    int16_t block[2 * 1024];
    for (int i = 0; i < 8; ++i) fluid_synth_write_s16(synth, 1024, block, 0, 2, block, 1, 2);
    fluid_player_stop(player);
    fluid_player_join(player);
    delete_fluid_player(player);
    fluid_synth_system_reset(synth);
    return 0;
}
