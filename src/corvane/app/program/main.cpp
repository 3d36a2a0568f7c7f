// The corvane program.
#include "corvane/app/startup/app_main.h"

#include "core/system/process.h"

int main(int argc, char** argv) {
    const int code = app_main(argc, argv);
    exit_process(code);
}
