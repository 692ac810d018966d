#pragma once
// pwdata's model subcommands: dumping a model file as the 3D layer's reader sees it, and
// writing one (version 1 or 2) from a text description.
#include <string>

// pwdata model FILE
int ModelDump(const std::string& file);
// pwdata model-write DESCRIPTION OUT
int ModelWrite(const std::string& description, const std::string& out);
