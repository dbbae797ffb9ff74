// A minimal page that proves the host works: the bridge answers and the event arrives.
import { render } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { backend } from './backend';
import { listen } from './bridge';

function App() {
  const [version, setVersion] = useState('…');
  const [opened, setOpened] = useState(0);

  useEffect(() => {
    backend.getAppVersion().then(setVersion, (error) => console.error('get_app_version failed:', error));
    const subscription = listen('spotlight-opened', () => setOpened((count) => count + 1));
    subscription.catch((error) => console.error('listen failed:', error));
    return () => {
      subscription.then((unlisten) => unlisten()).catch(() => {});
    };
  }, []);

  return (
    <main style={{ margin: '8px', padding: '24px', borderRadius: '16px', background: 'rgba(24, 24, 32, 0.92)', color: '#eee', font: '16px sans-serif', height: 'calc(100vh - 64px)' }}>
      <h1 style={{ margin: 0 }}>Zoralt</h1>
      <p id="version">Version {version}</p>
      <p id="opened">Opened {opened} times</p>
    </main>
  );
}

render(<App />, document.getElementById('app')!);
