// The routes that create seeds: the composer ("post") and the batch upload ("batch"), and what the
// chrome shows of their uploads from other views.
import { registerRoute } from '../../shell/routes';
import { registerUploadSource } from '../../shell/upload-indicator';
import { renderBatch } from './batch';
import { batchRun, shortDuration } from './batch-run';
import { renderPost } from './post';
import { composerUpload } from './upload-status';

registerRoute('post', renderPost);
registerRoute('batch', renderBatch);

function shownText(what: string, percent: number, secondsLeft: number | null): string {
  return `${what} ${percent}%${secondsLeft === null ? '' : ` · about ${shortDuration(secondsLeft)} left`}`;
}

registerUploadSource(() => {
  const upload = composerUpload();
  return upload && { text: shownText('Posting', upload.percent, upload.secondsLeft), route: { name: 'post' } };
});
registerUploadSource(() => {
  const run = batchRun();
  return run && { text: shownText('Batch upload', run.percent, run.secondsLeft), route: { name: 'batch' } };
});
