// Runs parse-server on loopback, mounted at /1, as the peer that Bedwise's tests talk to.
// Everything comes from the environment (keys stay out of the process list):
//   PEER_APP_ID, PEER_CLIENT_KEY, PEER_MASTER_KEY, PEER_DATABASE_URI, PEER_STATE_DIR
// Writes PEER_STATE_DIR/port once the server listens; peer.sh waits for /1/health after that.
'use strict';

const fs = require('fs');
const net = require('net');
const path = require('path');
const { ParseServer } = require('parse-server');

function required(name) {
  const value = process.env[name];
  if (!value) {
    console.error(`server.js: ${name} is not set`);
    process.exit(2);
  }
  return value;
}

// A port nobody holds at this moment; parse-server needs its own address before it listens.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function main() {
  const stateDir = required('PEER_STATE_DIR');
  const port = await freePort();
  const serverURL = `http://127.0.0.1:${port}/1`;
  await ParseServer.startApp({
    appId: required('PEER_APP_ID'),
    clientKey: required('PEER_CLIENT_KEY'),
    masterKey: required('PEER_MASTER_KEY'),
    masterKeyIps: ['127.0.0.1', '::1'],
    databaseURI: required('PEER_DATABASE_URI'),
    serverURL,
    mountPath: '/1',
    host: '127.0.0.1',
    port,
    // Every device makes its own class on its first save.
    allowClientClassCreation: true,
    logsFolder: path.join(stateDir, 'logs'),
    logLevel: 'error',
    verbose: false,
  });
  fs.writeFileSync(path.join(stateDir, 'port.tmp'), String(port));
  fs.renameSync(path.join(stateDir, 'port.tmp'), path.join(stateDir, 'port'));

  // The database is thrown away right after, so there is nothing to flush or close in order.
  const stop = () => process.exit(0);
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

main().catch((error) => {
  console.error('server.js: the peer did not start:', error);
  process.exit(1);
});
