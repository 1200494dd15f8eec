// The page script: registers the views, installs the window-wide handlers, makes the one NodeClient
// and AppState, then starts the shell. The first screen is the feed or the login: their views come
// with the script, the others are loaded when their route is first shown.
import './views/feed';
import './views/login';
import { registerLazyRoutes } from './shell/lazy-route';
import { app } from './state/app';
import { boot } from './shell/boot';
import { installPopHandler } from './shell/navigation';
import { installOfflineBanner } from './shell/offline-banner';
import { installShortcuts } from './shell/shortcuts';
import { installUploadIndicator } from './shell/upload-indicator';
import { restoreZoom } from './ui/zoom';
import { installVerificationListeners } from './shell/verification';
import { markStart } from './ui/start-marks';

markStart('script');

registerLazyRoutes(['ads', 'promote'], () => import('./views/ads'));
registerLazyRoutes(['post', 'batch'], () => import('./views/composer'));
registerLazyRoutes(['editprofile'], () => import('./views/profile'));
registerLazyRoutes(['seed'], () => import('./views/seed'));
registerLazyRoutes(['wallet'], () => import('./views/wallet'));
installPopHandler();
installShortcuts();
restoreZoom();
installOfflineBanner();
installUploadIndicator();
installVerificationListeners();
app();
void boot();
