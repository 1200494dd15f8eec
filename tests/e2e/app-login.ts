// Logging the test build in on a given node, as a user would: the login view's node field, then
// the user's name and password.
import type { Session } from './webdriver';

export async function logInToApp(session: Session, nodeUrl: string, user: string, password: string): Promise<void> {
  await session.waitFor("return document.querySelector('#login-user') !== null", 'the login view');
  await session.type(await session.find('input[placeholder="or another node\'s address"]'), nodeUrl);
  await session.click(await session.findByXPath("//main//button[normalize-space()='Use']"));
  await session.waitFor(`return document.querySelector('.status')?.textContent === 'Using node ${nodeUrl}.'`, 'the node switch');
  await session.type(await session.find('#login-user'), user);
  await session.type(await session.find('#login-password'), password);
  await session.click(await session.findByXPath("//main//button[normalize-space()='Log in']"));
  await session.waitFor(`return document.body.textContent.includes('@${user}')`, 'the logged-in chrome');
}
