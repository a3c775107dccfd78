// SPDX-License-Identifier: GPL-3.0-or-later
// Orvane: a tone generator. Starts the program on the system's sound output:
// the sound server's when it answers, plain ALSA otherwise, or the one named
// by ORVANE_AUDIO_BACKEND.
#include "messages/error_guard.h"
#include "platform/wave_out_choice.h"
#include "ui/program_start.h"

#include <cstdio>

int main(int argc, char** argv) {
    orvane::OrvaneApplication app(argc, argv);
    orvane::ProgramStart::InitialiseApplication(app);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst(); // the program itself
    std::string problem;
    const orvane::AudioBackend backend = orvane::BackendFromEnvironment(&problem);
    if (!problem.empty()) {
        std::fprintf(stderr, "orvane: %s\n", problem.c_str());
    }
    orvane::ProgramStart program(orvane::ChooseWaveOut(backend).service, arguments);
    program.ShowMainWindow();
    return QApplication::exec();
}
