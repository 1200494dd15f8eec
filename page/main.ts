// The page script: registers the views, installs the window-wide handlers, makes the one NodeClient
// and AppState, then starts the shell.
import './views/login';
import { app } from './core/app';
import { boot } from './core/boot';
import { installPopHandler } from './core/shell';
import { installVerificationListeners } from './core/verification';

installPopHandler();
installVerificationListeners();
app();
void boot();
