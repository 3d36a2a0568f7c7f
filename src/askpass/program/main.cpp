// ssh-askpass-velvane: the SSH client's askpass program.
#include "askpass/relay/askpass_relay.h"

int main(int argc, char** argv) {
    return askpass_helper_main(argc, argv);
}
