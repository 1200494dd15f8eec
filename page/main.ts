// The page script: makes the one NodeClient and AppState. The view shell mounts itself here later.
import { app } from './core/app';

app();
