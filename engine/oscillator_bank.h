// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/precise_run.h"
#include "engine/uniform_random.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace orvane {

// A one-byte Boolean of the stored record: 0 is false, anything else true.
// Unlike bool it may hold any byte read from a file without undefined behaviour,
// and it keeps that byte when the record is copied or stored again.
struct Bool8 {
    std::uint8_t value;
    Bool8() = default; // trivial, so records stay plain bytes; {} gives 0
    constexpr Bool8(bool b) : value(b ? 1 : 0) {}
    constexpr operator bool() const { return value != 0; }
};
static_assert(sizeof(Bool8) == 1 && std::is_trivial_v<Bool8>);

// One oscillator. Packed and little-endian: these 60 bytes are also the stored
// form of a record in memory presets and preset files.
#pragma pack(push, 1)
struct TOscillator {
    // Settings
    float FreqInit;
    float FreqFinal;
    Bool8 LogSweep;
    Bool8 BiDirectional;
    Bool8 ModeIndependent;
    Bool8 ModeAdd;
    Bool8 ModeMultiply;
    float FreqSummand;
    float FreqFactor;
    std::uint8_t Reserved;
    Bool8 LeftOn;
    Bool8 RightOn;
    float PhaseDeg;
    std::int32_t WaveIndex;
    float AmpInit;
    float AmpFinal;
    // Run-time values
    float Omega;
    float SweepMul;
    float SweepAdd;
    float Phase;
    float Amp;
};
#pragma pack(pop)

static_assert(sizeof(TOscillator) == 60 && std::is_trivial_v<TOscillator>);
static_assert(offsetof(TOscillator, FreqInit) == 0);
static_assert(offsetof(TOscillator, FreqFinal) == 4);
static_assert(offsetof(TOscillator, LogSweep) == 8);
static_assert(offsetof(TOscillator, BiDirectional) == 9);
static_assert(offsetof(TOscillator, ModeIndependent) == 10);
static_assert(offsetof(TOscillator, ModeAdd) == 11);
static_assert(offsetof(TOscillator, ModeMultiply) == 12);
static_assert(offsetof(TOscillator, FreqSummand) == 13);
static_assert(offsetof(TOscillator, FreqFactor) == 17);
static_assert(offsetof(TOscillator, Reserved) == 21);
static_assert(offsetof(TOscillator, LeftOn) == 22);
static_assert(offsetof(TOscillator, RightOn) == 23);
static_assert(offsetof(TOscillator, PhaseDeg) == 24);
static_assert(offsetof(TOscillator, WaveIndex) == 28);
static_assert(offsetof(TOscillator, AmpInit) == 32);
static_assert(offsetof(TOscillator, AmpFinal) == 36);
static_assert(offsetof(TOscillator, Omega) == 40);
static_assert(offsetof(TOscillator, SweepMul) == 44);
static_assert(offsetof(TOscillator, SweepAdd) == 48);
static_assert(offsetof(TOscillator, Phase) == 52);
static_assert(offsetof(TOscillator, Amp) == 56);

inline constexpr int MaxOsc = 25;
inline constexpr int BankSize = MaxOsc + 1; // the last record is a spare that stays zero
inline constexpr int PinkRowCount = 13;

using TOscBank = std::array<TOscillator, BankSize>;

// The bank and the engine-wide values. The program holds exactly one
// (see Engine()); tests make fresh ones.
struct EngineState {
    TOscBank OscBank{};
    std::int32_t OscCount = 3;
    std::int32_t SampleRate = 22050;
    std::int32_t PeriodSamples = 0;
    std::int32_t SampleCounter = 0;
    std::array<float, PinkRowCount> PinkRows{};
    UniformRandom Random{UniformRandom::ClockSeed()};
    // Off: the synthesis in single precision, as the files and presets know
    // it. On: phases and frequencies in double precision from the frame
    // number (engine/precise_synthesis.h); noise is the same either way.
    bool PreciseSynthesis = false;
    PreciseRun Precise{};
};
static_assert(kPreciseOscillators == MaxOsc);

// The program's one engine state, created on first use.
EngineState& Engine();

// A record with the start-up values of a new oscillator.
TOscillator StartupOscillator();

// Records 0..24 get the start-up values, record 25 becomes all zero.
void FillStartupBank(TOscBank& bank);

} // namespace orvane
