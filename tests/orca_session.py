#!/usr/bin/python3
# Runs Orca for one test: its speech logged to a file, its settings in a folder of the test's
# own. Orca's own launcher is not used, for it stops or kills every other Orca of this user by
# name, and one may be the user's own screen reader.
#
#   orca_session.py LOG PREFERENCES_FOLDER
import sys

from orca import debug

debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1, encoding="utf-8")

try:  # Orca 45 and later (Debian 13)
    from orca import settings_manager

    manager = settings_manager.get_manager()
    prefs_dir = manager.get_prefs_dir
except (ImportError, AttributeError):  # Orca 43 (Debian 12)
    from orca import orca

    manager = orca.getSettingsManager()
    prefs_dir = manager.getPrefsDir

manager.activate(sys.argv[2], {})
sys.path.insert(0, prefs_dir())

from orca import orca  # noqa: E402

sys.exit(orca.main())
