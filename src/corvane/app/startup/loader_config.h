// The start-up loader's record filled from the settled data folders.
#pragma once

#include "ui/resources/app_loader/loader_config.h"

struct data_folders;
struct data_folder_environment;

loader_config make_loader_config(const data_folders& folders, const data_folder_environment& environment,
                                 bool safe_mode);
