// Stand-in until the application's command table lands: the application answers no command by
// name yet.
#pragma once

#include "core/text/substring.h"

class command;
class main_application;

command* find_application_command(main_application& application, substring name);
