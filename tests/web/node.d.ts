// The parts of Node.js that the page's tests, its benchmark and its build's
// scripts use, typed for the type checker (tsconfig.json): Debian 12 packages
// no type definitions of Node.js itself. Only what those scripts call is
// here, with the signatures Node.js documents.

interface Buffer extends Uint8Array {
  toString(encoding?: string, start?: number, end?: number): string;
  subarray(start?: number, end?: number): Buffer;
  equals(other: Uint8Array): boolean;
  copy(target: Uint8Array, targetStart?: number, sourceStart?: number, sourceEnd?: number): number;
  write(text: string, offset?: number, encoding?: string): number;
  includes(value: string | number | Uint8Array): boolean;
  readUInt32BE(offset: number): number;
  writeUInt32BE(value: number, offset: number): number;
  writeUInt32LE(value: number, offset: number): number;
  writeInt32LE(value: number, offset: number): number;
  writeUInt16LE(value: number, offset: number): number;
}

declare var Buffer: {
  from(data: string, encoding?: string): Buffer;
  from(data: ArrayLike<number> | ArrayBuffer): Buffer;
  alloc(size: number): Buffer;
  concat(list: readonly Uint8Array[]): Buffer;
  byteLength(text: string): number;
};

declare var process: {
  env: Record<string, string | undefined>;
  argv: string[];
  exitCode: number | undefined;
  exit(code?: number): never;
};

declare var __dirname: string;

interface NodeEmitter {
  on(event: string, listener: (...args: any[]) => void): this;
  once(event: string, listener: (...args: any[]) => void): this;
}

declare module 'fs' {
  interface Stats {
    size: number;
    isDirectory(): boolean;
  }
  interface WriteStream {
    write(chunk: Uint8Array | string): boolean;
    end(): void;
  }
  function readFileSync(file: string): Buffer;
  function readFileSync(file: string, encoding: string): string;
  function writeFileSync(file: string | number, data: Uint8Array | string): void;
  function existsSync(file: string): boolean;
  function statSync(file: string): Stats;
  function readdirSync(folder: string): string[];
  function mkdirSync(folder: string, options?: {recursive?: boolean}): string | undefined;
  function mkdtempSync(prefix: string): string;
  function rmSync(file: string, options?: {recursive?: boolean, force?: boolean}): void;
  function openSync(file: string, flags: string): number;
  function closeSync(fd: number): void;
  function createWriteStream(file: string): WriteStream;
}

declare module 'path' {
  function join(...parts: string[]): string;
  function extname(file: string): string;
  function dirname(file: string): string;
  function basename(file: string, suffix?: string): string;
}

declare module 'url' {
  function pathToFileURL(file: string): URL;
}

declare module 'zlib' {
  function inflateSync(data: Uint8Array): Buffer;
  function deflateSync(data: Uint8Array, options?: {level?: number}): Buffer;
}

declare module 'net' {
  interface AddressInfo {
    address: string;
    family: string;
    port: number;
  }
  interface Server extends NodeEmitter {
    listen(port: number, host: string, listening?: () => void): this;
    address(): AddressInfo | string | null;
    close(closed?: (error?: Error) => void): this;
  }
  function createServer(): Server;
}

declare module 'http' {
  interface IncomingMessage extends NodeEmitter {
    url?: string;
    statusCode?: number;
  }
  interface ServerResponse {
    writeHead(status: number, headers?: Record<string, string | number>): this;
    end(body?: Uint8Array | string): this;
  }
  interface Server extends NodeEmitter {
    listen(port: number, host: string, listening?: () => void): this;
    address(): import('net').AddressInfo | string | null;
    close(closed?: (error?: Error) => void): this;
  }
  interface ClientRequest extends NodeEmitter {
    destroy(error?: Error): this;
    end(body?: Uint8Array | string): this;
  }
  interface RequestOptions {
    host?: string;
    port?: number;
    method?: string;
    path?: string;
    timeout?: number;
    headers?: Record<string, string | number>;
  }
  function createServer(handler: (request: IncomingMessage, response: ServerResponse) => void): Server;
  function request(options: RequestOptions, answered: (response: IncomingMessage) => void): ClientRequest;
}

declare module 'child_process' {
  interface Readable extends NodeEmitter {}
  interface ChildProcess extends NodeEmitter {
    pid?: number;
    exitCode: number | null;
    stderr: Readable;
    kill(signal?: string): boolean;
  }
  interface SpawnOptions {
    stdio?: (string | number)[];
    env?: Record<string, string | undefined>;
  }
  function spawn(command: string, args: string[], options?: SpawnOptions): ChildProcess;
  function execFile(file: string, args: string[],
                    done: (error: Error | null, stdout: string, stderr: string) => void): ChildProcess;
  function execFile(file: string, args: string[], options: {timeout?: number},
                    done: (error: Error | null, stdout: string, stderr: string) => void): ChildProcess;
}

declare module 'node:test' {
  interface TestOptions {
    skip?: boolean | string;
    timeout?: number;
  }
  type TestFunction = (t: TestContext) => unknown;
  interface TestContext {
    test(name: string, fn: TestFunction): Promise<void>;
    test(name: string, options: TestOptions, fn: TestFunction): Promise<void>;
    skip(message?: string): void;
    diagnostic(message: string): void;
  }
  type Hook = () => unknown;
  function describe(name: string, fn: () => void): Promise<void>;
  function it(name: string, fn: TestFunction): Promise<void>;
  function it(name: string, options: TestOptions, fn: TestFunction): Promise<void>;
  function before(fn: Hook): void;
  function after(fn: Hook): void;
  function afterEach(fn: Hook): void;
}

declare module 'node:assert/strict' {
  function ok(value: unknown, message?: string): asserts value;
  function equal(actual: unknown, expected: unknown, message?: string): void;
  function notEqual(actual: unknown, expected: unknown, message?: string): void;
  function deepEqual(actual: unknown, expected: unknown, message?: string): void;
  function match(actual: string, pattern: RegExp, message?: string): void;
}
