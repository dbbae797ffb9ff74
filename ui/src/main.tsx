import { render } from 'preact';
import { backend } from './backend';
import { Launcher } from './page/launcher';
import { LauncherPage } from './page/LauncherPage';
import './styles/fonts.css';
import './styles/launcher.css';
import './styles/views.css';

render(<LauncherPage launcher={new Launcher(backend)} />, document.getElementById('app')!);
