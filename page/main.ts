// The page script: registers the views, installs the window-wide handlers, makes the one NodeClient
// and AppState, then starts the shell.
import './views/ads';
import './views/composer';
import './views/feed';
import './views/login';
import './views/profile';
import './views/seed';
import './views/wallet';
import { app } from './state/app';
import { boot } from './shell/boot';
import { installPopHandler } from './shell/navigation';
import { installOfflineBanner } from './shell/offline-banner';
import { installShortcuts } from './shell/shortcuts';
import { installUploadIndicator } from './shell/upload-indicator';
import { restoreZoom } from './ui/zoom';
import { installVerificationListeners } from './shell/verification';

installPopHandler();
installShortcuts();
restoreZoom();
installOfflineBanner();
installUploadIndicator();
installVerificationListeners();
app();
void boot();
