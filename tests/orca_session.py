#!/usr/bin/python3
# Runs Orca for one test: its speech logged to a file, its settings in a folder of the test's
# own. Orca's own launcher is not used, for it stops or kills every other Orca of this user by
# name, and one may be the user's own screen reader.
#
#   orca_session.py LOG PREFERENCES_FOLDER
import importlib.util
import sys

import gi

gi.require_version("Atspi", "2.0")

from orca import debug  # noqa: E402

debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1, encoding="utf-8")

if importlib.util.find_spec("orca.debugging_tools_manager"):  # Orca 48 (Debian 13)
    # In the order Orca's launcher imports them: the modules import each other.
    from orca import debugging_tools_manager, messages, settings, script_manager  # noqa: F401
    from orca import settings_manager

    manager = settings_manager.get_manager()
    prefs_dir = manager.get_prefs_dir
else:  # Orca 43 (Debian 12)
    from orca import orca

    manager = orca.getSettingsManager()
    prefs_dir = manager.getPrefsDir

manager.activate(sys.argv[2], {})
sys.path.insert(0, prefs_dir())

from orca import orca  # noqa: E402

sys.exit(orca.main())
