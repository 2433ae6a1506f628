/* TalvenorApp_args.h: the framework's program arguments and settings: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_ARGS_H
#define TALVENOR_APP_ARGS_H

#include "TalvenorApp_base.h"

/* A built-in default of a program argument: the value is the rest of a
 * settings line after the key, so it may hold several words and quotes.
 * Arrays of them end with a NULL key. */
struct AppArgDefault {
  const char *key;
  const char *value;
};

/* The settings file of an application: its name with this extension, in
 * the preferences folder $XDG_CONFIG_HOME/<application name>/ (by default
 * ~/.config/<application name>/), else read from the program folder. */
#define APP_SETTINGS_EXTENSION ".prefs"

/* The debug file that the argument DEBUGFILE asks for, made anew in the
 * preferences folder at each start-up. */
#define APP_DEBUGFILE "AppDebug.txt"

#endif
