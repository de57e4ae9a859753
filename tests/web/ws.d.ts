// The part of Debian's node-ws (a WebSocket client for Node.js, which ships
// no types) that the page's tests use; tsconfig.json maps its path here, so
// the type check reads this instead of the library's own sources.
import {EventEmitter} from 'events';

declare class WebSocket extends EventEmitter {
  constructor(address: string);
  send(data: string): void;
  close(): void;
}

export = WebSocket;
