// The routes that create seeds: the composer ("post") and the batch upload ("batch").
import { registerRoute } from '../../shell/routes';
import { renderBatch } from './batch';
import { renderPost } from './post';

registerRoute('post', renderPost);
registerRoute('batch', renderBatch);
