// corvcmd: the console launcher.
#include "launcher/launch/program_main.h"

int main(int argc, char** argv) {
    return program_main(argc, argv);
}
