// Orvane: a tone generator. Starts the program on the system's sound output.
#include "platform/alsa_wave_out.h"
#include "ui/error_guard.h"
#include "ui/program_start.h"

int main(int argc, char** argv) {
    orvane::OrvaneApplication app(argc, argv);
    orvane::ProgramStart::InitialiseApplication(app);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst(); // the program itself
    orvane::ProgramStart program(orvane::SystemWaveOut(), arguments);
    program.ShowMainWindow();
    return QApplication::exec();
}
