#include "platform/terminal_platform.h"
